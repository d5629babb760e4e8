#include "data/render_graph.h"

#include "data/string_table.h"

// Target 18's size is the lens-dirt shader's grid of spot lists: 45 cells
// across of 4 texels each, 20 cells high.
const RenderTarget RenderTargets[TargetCount] = {
    {0, 0, 0, 0, 0},        // 0  the screen (no descriptor)
    {1, 0, 0, 1, 1},        // 1  lens-dirt image             texture 0
    {1, 1024, 1024, 1, 1},  // 2  noise texture               texture 1
    {1, 0, 0, 8, 0},        // 3  bloom 1/8                   texture 2
    {3, 0, 0, 1, 0},        // 4  G-buffer, later main image  textures 3, 4, 5
    {1, 0, 0, 1, 0},        // 5  reflections, ping-pong      texture 6
    {1, 0, 0, 1, 0},        // 6  ping-pong                   texture 7
    {1, 0, 0, 2, 0},        // 7  bloom 1/2                   texture 8
    {1, 0, 0, 2, 0},        // 8  bloom 1/2 blur partner      texture 9
    {1, 0, 0, 4, 0},        // 9  bloom 1/4                   texture 10
    {1, 0, 0, 4, 0},        // 10 bloom 1/4 blur partner      texture 11
    {1, 0, 0, 8, 0},        // 11 bloom 1/8 blur partner      texture 12
    {1, 0, 0, 16, 0},       // 12 bloom 1/16                  texture 13
    {1, 0, 0, 16, 0},       // 13 bloom 1/16 blur partner     texture 14
    {1, 0, 0, 32, 0},       // 14 bloom 1/32                  texture 15
    {1, 0, 0, 32, 0},       // 15 bloom 1/32 blur partner     texture 16
    {1, 0, 0, 64, 0},       // 16 bloom 1/64                  texture 17
    {1, 0, 0, 64, 0},       // 17 bloom 1/64 blur partner     texture 18
    {1, 180, 20, 1, 1},     // 18 lens-dirt spot lists        texture 19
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

const Pass Passes[PassCount] = {
    {0, 1},   // 0  lens-dirt generation (render-once)
    {1, 2},   // 1  noise texture (render-once)
    {2, 4},   // 2  World A G-buffer
    {3, 5},   // 3  World A reflections
    {4, 6},   // 4  reflection blur, horizontal 2
    {4, 5},   // 5  reflection blur, vertical 2
    {4, 6},   // 6  reflection blur, horizontal 3
    {4, 5},   // 7  reflection blur, vertical 3
    {5, 6},   // 8  World A reflection composite
    {6, 4},   // 9  copy
    {7, 6},   // 10 edge antialiasing
    {8, 5},   // 11 depth of field, first pass
    {9, 4},   // 12 depth of field, second pass
    {10, 7},  // 13 bloom 1/2: downsample
    {4, 8},   // 14   blur
    {4, 7},   // 15   blur
    {4, 8},   // 16   blur
    {4, 7},   // 17   blur
    {10, 9},  // 18 bloom 1/4: downsample
    {4, 10},  // 19   blur
    {4, 9},   // 20   blur
    {4, 10},  // 21   blur
    {4, 9},   // 22   blur
    {10, 3},  // 23 bloom 1/8: downsample
    {4, 11},  // 24   blur
    {4, 3},   // 25   blur
    {4, 11},  // 26   blur
    {4, 3},   // 27   blur
    {10, 12}, // 28 bloom 1/16: downsample
    {4, 13},  // 29   blur
    {4, 12},  // 30   blur
    {4, 13},  // 31   blur
    {4, 12},  // 32   blur
    {10, 14}, // 33 bloom 1/32: downsample
    {4, 15},  // 34   blur
    {4, 14},  // 35   blur
    {4, 15},  // 36   blur
    {4, 14},  // 37   blur
    {10, 16}, // 38 bloom 1/64: downsample
    {4, 17},  // 39   blur
    {4, 16},  // 40   blur
    {4, 17},  // 41   blur
    {4, 16},  // 42   blur
    {11, 5},  // 43 bloom and lens-dirt composite
    {12, 4},  // 44 vignette and chromatic aberration
    {13, 0},  // 45 tone mapping and grading, to the screen
    {14, 4},  // 46 World B G-buffer
    {15, 5},  // 47 World B reflections
    {16, 6},  // 48 World B reflection composite
    {17, 4},  // 49 kaleidoscope, World B settings
    {18, 4},  // 50 World C G-buffer
    {19, 5},  // 51 World C reflections
    {20, 6},  // 52 World C reflection composite
    {21, 4},  // 53 kaleidoscope, World C settings
    {0, 18},  // 54 lens-dirt spot lists (render-once), before pass 0
};

// Units 0 to 2 of the G-buffer passes only place the noise texture on unit 3.
#define GBUFFER_INPUTS {4, {2, 2, 2, 1}}
#define REFLECTION_INPUTS {4, {3, 4, 5, 1}}
#define COMPOSITE_INPUTS {2, {3, 6}}

const PassInputs PassInputLists[PassCount] = {
    {1, {19}},          // 0  the spot lists
    {0, {}},            // 1
    GBUFFER_INPUTS,     // 2
    REFLECTION_INPUTS,  // 3
    {1, {6}},           // 4
    {1, {7}},           // 5
    {1, {6}},           // 6
    {1, {7}},           // 7
    COMPOSITE_INPUTS,   // 8
    {1, {7}},           // 9
    {1, {3}},           // 10
    {1, {7}},           // 11
    {1, {6}},           // 12
    {1, {3}},  {1, {8}}, {1, {9}}, {1, {8}}, {1, {9}},        // 13-17 bloom 1/2
    {1, {8}},  {1, {10}}, {1, {11}}, {1, {10}}, {1, {11}},    // 18-22 bloom 1/4
    {1, {10}}, {1, {2}}, {1, {12}}, {1, {2}}, {1, {12}},      // 23-27 bloom 1/8
    {1, {2}},  {1, {13}}, {1, {14}}, {1, {13}}, {1, {14}},    // 28-32 bloom 1/16
    {1, {13}}, {1, {15}}, {1, {16}}, {1, {15}}, {1, {16}},    // 33-37 bloom 1/32
    {1, {15}}, {1, {17}}, {1, {18}}, {1, {17}}, {1, {18}},    // 38-42 bloom 1/64
    {8, {3, 8, 10, 2, 13, 15, 17, 0}},  // 43
    {1, {6}},           // 44
    {1, {3}},           // 45
    GBUFFER_INPUTS,     // 46
    REFLECTION_INPUTS,  // 47
    COMPOSITE_INPUTS,   // 48
    {1, {7}},           // 49
    GBUFFER_INPUTS,     // 50
    REFLECTION_INPUTS,  // 51
    COMPOSITE_INPUTS,   // 52
    {1, {7}},           // 53
    {0, {}},            // 54
};

#undef GBUFFER_INPUTS
#undef REFLECTION_INPUTS
#undef COMPOSITE_INPUTS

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
    47, 54, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, POST_CHAIN,     // A: World A
    47, 54, 0, 1, 46, 47, 4, 5, 6, 7, 48, 49, POST_CHAIN, // B: World B
    47, 54, 0, 1, 50, 51, 4, 5, 6, 7, 52, 53, POST_CHAIN, // C: World C
};

#undef POST_CHAIN

ListEntries EntriesOf(int32_t list) {
  const int32_t first = PassListOrigin + list;
  return {first, first + PassListStorage[first - 1]};
}

int PassOfEntry(int32_t entry) { return PassListStorage[entry]; }

bool ListDrawsWith(int32_t list, int program) {
  const ListEntries entries = EntriesOf(list);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    if (Passes[PassOfEntry(e)].program == program) return true;
  }
  return false;
}
