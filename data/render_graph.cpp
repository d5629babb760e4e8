#include "data/render_graph.h"

#include "data/string_table.h"

// The G-buffer's attachments say what the G-buffer pass writes there.
const char* const GBufferAttachmentNames[] = {"G-buffer colour", "G-buffer hit point", "G-buffer reflection tint"};

// Target 4 holds the G-buffer, and its first attachment the main image once
// the world is composited; 5 and 6 take turns after the reflections. Target
// 18's size is the lens-dirt shader's grid of spot lists: 45 cells across of
// 4 texels each, 20 cells high.
const RenderTarget RenderTargets[TargetCount] = {
    {0, 0, 0, 0, 0, "screen"},                                  // 0  (no descriptor)
    {1, 0, 0, 1, 1, "lens dirt"},                               // 1  texture 0
    {1, 1024, 1024, 1, 1, "noise"},                             // 2  texture 1
    {1, 0, 0, 8, 0, "bloom 1/8"},                               // 3  texture 2
    {3, 0, 0, 1, 0, "G-buffer", GBufferAttachmentNames},        // 4  textures 3, 4, 5
    {1, 0, 0, 1, 0, "reflections"},                             // 5  texture 6
    {1, 0, 0, 1, 0, "ping-pong"},                               // 6  texture 7
    {1, 0, 0, 2, 0, "bloom 1/2"},                               // 7  texture 8
    {1, 0, 0, 2, 0, "bloom 1/2 partner"},                       // 8  texture 9
    {1, 0, 0, 4, 0, "bloom 1/4"},                               // 9  texture 10
    {1, 0, 0, 4, 0, "bloom 1/4 partner"},                       // 10 texture 11
    {1, 0, 0, 8, 0, "bloom 1/8 partner"},                       // 11 texture 12
    {1, 0, 0, 16, 0, "bloom 1/16"},                             // 12 texture 13
    {1, 0, 0, 16, 0, "bloom 1/16 partner"},                     // 13 texture 14
    {1, 0, 0, 32, 0, "bloom 1/32"},                             // 14 texture 15
    {1, 0, 0, 32, 0, "bloom 1/32 partner"},                     // 15 texture 16
    {1, 0, 0, 64, 0, "bloom 1/64"},                             // 16 texture 17
    {1, 0, 0, 64, 0, "bloom 1/64 partner"},                     // 17 texture 18
    {1, 180, 20, 1, 1, "lens-dirt spots"},                      // 18 texture 19
};

// Key-pool offsets of the constant values below. The lens dirt's two passes
// share the blur gain's 1 and 0.
enum : int32_t {
  Horizontal = 0,  // uDirection (1, 0)
  Vertical = 1,    // uDirection (0, 1)
  GainOne = 2,     // g 1
  SizeTwo = 3,     // uBlurSize 2
  SizeThree = 4,   // uBlurSize 3
  GainZero = 5,    // g 0
  BuildSpotLists = GainOne,  // uBuildSpotLists 1
  DrawSpots = GainZero,      // uBuildSpotLists 0
};
const float PassConstantValues[PassConstantValueCount] = {1, 0, 1, 2, 3, 0};

// Blurs are named by their direction and size; a bloom level's blurs by
// its level.
const Pass Passes[PassCount] = {
    {0, 1, "lens dirt"},                           // 0  render-once
    {1, 2, "noise texture"},                       // 1  render-once
    {2, 4, "World A G-buffer"},                    // 2
    {3, 5, "World A reflections"},                 // 3
    {4, 6, "reflection blur horizontal 2"},        // 4
    {4, 5, "reflection blur vertical 2"},          // 5
    {4, 6, "reflection blur horizontal 3"},        // 6
    {4, 5, "reflection blur vertical 3"},          // 7
    {5, 6, "World A reflection composite"},        // 8
    {6, 4, "copy"},                                // 9
    {7, 6, "edge antialiasing"},                   // 10
    {8, 5, "depth of field first"},                // 11
    {9, 4, "depth of field second"},               // 12
    {10, 7, "bloom 1/2 downsample"},               // 13
    {4, 8, "bloom 1/2 blur horizontal 2"},         // 14
    {4, 7, "bloom 1/2 blur vertical 2"},           // 15
    {4, 8, "bloom 1/2 blur horizontal 3"},         // 16
    {4, 7, "bloom 1/2 blur vertical 3"},           // 17
    {10, 9, "bloom 1/4 downsample"},               // 18
    {4, 10, "bloom 1/4 blur horizontal 2"},        // 19
    {4, 9, "bloom 1/4 blur vertical 2"},           // 20
    {4, 10, "bloom 1/4 blur horizontal 3"},        // 21
    {4, 9, "bloom 1/4 blur vertical 3"},           // 22
    {10, 3, "bloom 1/8 downsample"},               // 23
    {4, 11, "bloom 1/8 blur horizontal 2"},        // 24
    {4, 3, "bloom 1/8 blur vertical 2"},           // 25
    {4, 11, "bloom 1/8 blur horizontal 3"},        // 26
    {4, 3, "bloom 1/8 blur vertical 3"},           // 27
    {10, 12, "bloom 1/16 downsample"},             // 28
    {4, 13, "bloom 1/16 blur horizontal 2"},       // 29
    {4, 12, "bloom 1/16 blur vertical 2"},         // 30
    {4, 13, "bloom 1/16 blur horizontal 3"},       // 31
    {4, 12, "bloom 1/16 blur vertical 3"},         // 32
    {10, 14, "bloom 1/32 downsample"},             // 33
    {4, 15, "bloom 1/32 blur horizontal 2"},       // 34
    {4, 14, "bloom 1/32 blur vertical 2"},         // 35
    {4, 15, "bloom 1/32 blur horizontal 3"},       // 36
    {4, 14, "bloom 1/32 blur vertical 3"},         // 37
    {10, 16, "bloom 1/64 downsample"},             // 38
    {4, 17, "bloom 1/64 blur horizontal 2"},       // 39
    {4, 16, "bloom 1/64 blur vertical 2"},         // 40
    {4, 17, "bloom 1/64 blur horizontal 3"},       // 41
    {4, 16, "bloom 1/64 blur vertical 3"},         // 42
    {11, 5, "bloom and lens-dirt composite"},      // 43
    {12, 4, "vignette and chromatic aberration"},  // 44
    {13, 0, "tone mapping and grading"},           // 45 to the screen
    {14, 4, "World B G-buffer"},                   // 46
    {15, 5, "World B reflections"},                // 47
    {16, 6, "World B reflection composite"},       // 48
    {17, 4, "World B kaleidoscope"},               // 49
    {18, 4, "World C G-buffer"},                   // 50
    {19, 5, "World C reflections"},                // 51
    {20, 6, "World C reflection composite"},       // 52
    {21, 4, "World C kaleidoscope"},               // 53
    {0, 18, "lens-dirt spot lists"},               // 54 render-once, before pass 0
};

// Units 0 to 2 of the G-buffer passes only place the noise texture on unit 3.
#define GBUFFER_INPUTS {4, {Bloom8Texture, Bloom8Texture, Bloom8Texture, NoiseTexture}}
#define REFLECTION_INPUTS {4, {GBufferColourTexture, GBufferHitTexture, ReflectionTintTexture, NoiseTexture}}
#define COMPOSITE_INPUTS {2, {GBufferColourTexture, ReflectionsTexture}}
// A bloom level: the downsample of the level above, then its four blurs,
// into the partner and back.
#define BLOOM_LEVEL(above, level, partner) \
  {1, {above}}, {1, {level}}, {1, {partner}}, {1, {level}}, {1, {partner}}

const PassInputs PassInputLists[PassCount] = {
    {1, {SpotListsTexture}},                // 0
    {0, {}},                                // 1
    GBUFFER_INPUTS,                         // 2
    REFLECTION_INPUTS,                      // 3
    {1, {ReflectionsTexture}},              // 4
    {1, {PingPongTexture}},                 // 5
    {1, {ReflectionsTexture}},              // 6
    {1, {PingPongTexture}},                 // 7
    COMPOSITE_INPUTS,                       // 8
    {1, {PingPongTexture}},                 // 9
    {1, {GBufferColourTexture}},            // 10
    {1, {PingPongTexture}},                 // 11
    {1, {ReflectionsTexture}},              // 12
    BLOOM_LEVEL(GBufferColourTexture, Bloom2Texture, Bloom2PartnerTexture),  // 13-17
    BLOOM_LEVEL(Bloom2Texture, Bloom4Texture, Bloom4PartnerTexture),         // 18-22
    BLOOM_LEVEL(Bloom4Texture, Bloom8Texture, Bloom8PartnerTexture),         // 23-27
    BLOOM_LEVEL(Bloom8Texture, Bloom16Texture, Bloom16PartnerTexture),       // 28-32
    BLOOM_LEVEL(Bloom16Texture, Bloom32Texture, Bloom32PartnerTexture),      // 33-37
    BLOOM_LEVEL(Bloom32Texture, Bloom64Texture, Bloom64PartnerTexture),      // 38-42
    {8, {GBufferColourTexture, Bloom2Texture, Bloom4Texture, Bloom8Texture, Bloom16Texture, Bloom32Texture,
         Bloom64Texture, LensDirtTexture}},  // 43
    {1, {ReflectionsTexture}},              // 44
    {1, {GBufferColourTexture}},            // 45
    GBUFFER_INPUTS,                         // 46
    REFLECTION_INPUTS,                      // 47
    COMPOSITE_INPUTS,                       // 48
    {1, {PingPongTexture}},                 // 49
    GBUFFER_INPUTS,                         // 50
    REFLECTION_INPUTS,                      // 51
    COMPOSITE_INPUTS,                       // 52
    {1, {PingPongTexture}},                 // 53
    {0, {}},                                // 54
};

#undef GBUFFER_INPUTS
#undef REFLECTION_INPUTS
#undef COMPOSITE_INPUTS
#undef BLOOM_LEVEL

#define BLUR(direction, size, gain) \
  {3, {{NameDirection, direction, 2}, {NameBlurSize, size, 1}, {NameBlurGain, gain, 1}}}
#define NONE {0, {}}
// The bloom levels blur horizontally into the partner and vertically back,
// first with size 2, then with size 3, without the alpha-scaled spacing.
#define BLOOM_BLURS \
  BLUR(Horizontal, SizeTwo, GainZero), BLUR(Vertical, SizeTwo, GainZero), \
  BLUR(Horizontal, SizeThree, GainZero), BLUR(Vertical, SizeThree, GainZero)

const PassConstants PassConstantLists[PassCount] = {
    {1, {{NameBuildSpotLists, DrawSpots, 1}}},   // 0
    NONE, NONE, NONE,                            // 1-3
    BLUR(Horizontal, SizeTwo, GainOne),          // 4
    BLUR(Vertical, SizeTwo, GainOne),            // 5
    BLUR(Horizontal, SizeThree, GainOne),        // 6
    BLUR(Vertical, SizeThree, GainOne),          // 7
    NONE, NONE, NONE, NONE, NONE,                // 8-12
    NONE, BLOOM_BLURS,                           // 13-17
    NONE, BLOOM_BLURS,                           // 18-22
    NONE, BLOOM_BLURS,                           // 23-27
    NONE, BLOOM_BLURS,                           // 28-32
    NONE, BLOOM_BLURS,                           // 33-37
    NONE, BLOOM_BLURS,                           // 38-42
    NONE, NONE, NONE,                            // 43-45
    NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,  // 46-53
    {1, {{NameBuildSpotLists, BuildSpotLists, 1}}},  // 54
};

#undef BLUR
#undef NONE
#undef BLOOM_BLURS

// Loading may leave passes of a list out (graph/pass_plan.h): a world's
// reflection pass and its four blurs where it reflects nothing, the depth of
// field's two copies while its focus is fixed, World A's copy (9), whose
// reader then draws into the copy's target, and the lens pass (44), which
// the grading then draws too; the lists stay as they are.
// Every list starts with the render-once passes (the lens dirt's spot lists
// before the lens dirt that reads them, then the noise texture) and ends with
// the shared post-processing chain, passes 10 to 45.
#define POST_CHAIN \
  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, \
  28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45

const int32_t PassListStorage[PassListStorageSize] = {
    47, 54, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, POST_CHAIN,     // PassListA: World A
    47, 54, 0, 1, 46, 47, 4, 5, 6, 7, 48, 49, POST_CHAIN, // PassListB: World B
    47, 54, 0, 1, 50, 51, 4, 5, 6, 7, 52, 53, POST_CHAIN, // PassListC: World C
};

#undef POST_CHAIN
