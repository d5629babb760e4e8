// The render graph as data: 18 render-target descriptors, 55 passes with their
// programs, targets, inputs and constants, and the three pass lists that the
// scenes name, each with its name. graph/ walks these tables; the code here
// only looks things up in them, and is all that knows how the pass lists are
// packed.
#pragma once
#include <cstdint>
#include <string_view>

#include "data/string_table.h"

constexpr int TargetCount = 19;   // target 0 is the screen and has no descriptor
constexpr int TextureCount = 20;
constexpr int PassCount = 55;
constexpr int MaxAttachments = 8;
constexpr int MaxPassInputs = 8;
constexpr int MaxPassConstants = 3;

// The rows carry their names, for where a person reads about them: the
// studio, the --profile table and CSV, loading's messages. An export's
// content digest takes the rows' numbers field by field, leaving the names
// out (modes/export_folder.cpp): a field added here must be added there.
struct RenderTarget {
  int32_t attachments;  // 1 to 8
  int32_t width;        // 0: the screen's size
  int32_t height;       // read only when width is non-zero
  int32_t divisor;      // both dimensions are divided by it, truncating
  int32_t isStatic;     // non-zero: drawn only in the precalc frame
  const char* name;     // "G-buffer"
  // Where the attachments hold different things (the G-buffer's), their
  // names in order; null where each is the target's image and takes its name.
  const char* const* attachmentNames = nullptr;
};

struct Pass {
  int32_t program;
  int32_t target;
  const char* name;  // "tone mapping and grading"
};

// Texture i is the i-th attachment when the targets' attachments are counted
// in target order (TextureIndex); the passes read them by these names.
enum GraphTexture : int32_t {
  LensDirtTexture,          // target 1
  NoiseTexture,             // target 2
  Bloom8Texture,            // target 3
  GBufferColourTexture,     // target 4's attachment 0, later the main image
  GBufferHitTexture,        // attachment 1: position, packed normal
  // Attachment 2: what each pixel reflects (tint times reflectivity) and how
  // blurred, which the reflection passes read.
  ReflectionTintTexture,
  ReflectionsTexture,       // target 5
  PingPongTexture,          // target 6
  Bloom2Texture,            // target 7
  Bloom2PartnerTexture,
  Bloom4Texture,
  Bloom4PartnerTexture,
  Bloom8PartnerTexture,     // target 11
  Bloom16Texture,
  Bloom16PartnerTexture,
  Bloom32Texture,
  Bloom32PartnerTexture,
  Bloom64Texture,
  Bloom64PartnerTexture,
  SpotListsTexture,         // target 18
};
static_assert(SpotListsTexture + 1 == TextureCount, "every texture named");

// The passes that code refers to by what they do: the post-processing chain
// that every list ends with runs from the edge antialiasing to the grading.
enum GraphPass : int32_t {
  CopyPass = 9,  // World A's reflection composite copied back into the main image
  EdgeAntialiasingPass = 10,
  DepthOfFieldFirstPass = 11,
  DepthOfFieldSecondPass = 12,
  BloomFirstDownsamplePass = 13,
  BloomCompositePass = 43,
  LensPass = 44,  // vignette and chromatic aberration
  GradingPass = 45,  // tone mapping and grading, into the screen
};
// The lens pass reads its one image on unit 0.
constexpr int32_t LensImageUnit = 0;

struct PassInputs {
  int32_t count;
  int32_t textures[MaxPassInputs];  // input i goes to unit i and uImages[i]
};

struct PassConstant {
  int32_t name;        // string-table index of the uniform
  int32_t offset;      // KeyPool offset of its first value
  int32_t components;  // 1 to 4
};

struct PassConstants {
  int32_t count;
  PassConstant entries[MaxPassConstants];
};

extern const RenderTarget RenderTargets[TargetCount];  // entry 0, the screen, has a name only
extern const Pass Passes[PassCount];
extern const PassInputs PassInputLists[PassCount];
extern const PassConstants PassConstantLists[PassCount];

// (Which texture is which attachment: TextureIndex in data/production.h.)
// Each list is its pass count followed by its pass numbers. A scene's
// pass-list start indexes from PassListOrigin, and the count sits one element
// before the start. Only the production's accessors (EntriesOf in
// data/production.h) decode it (the export's digest hashes it whole, as
// words).
constexpr int PassListStorageSize = 3 * 48;
constexpr int PassListOrigin = 1;
extern const int32_t PassListStorage[PassListStorageSize];

// The pass lists that scenes name: the packed timeline holds a list's start,
// a timeline file its name, each list named after the world it draws.
constexpr int32_t PassListA = 0, PassListB = 48, PassListC = 96;
struct PassList {
  const char* name;  // "A"
  int32_t start;
};
constexpr PassList PassLists[] = {{"A", PassListA}, {"B", PassListB}, {"C", PassListC}};
// A pass list's entries: the indices of its storage from `first` up to
// `end`, each holding a pass (PassOfEntry in data/production.h).
struct ListEntries {
  int32_t first;
  int32_t end;
};

// Inputs that may be read through a sampler clamped to the edge in place
// of the target's GL_CLAMP: while the uniform `bound` of the pass's program
// lies in [lowest, highest], every lookup of the pass stays between the
// outermost texel centres, where the two give the same values and edge
// clamping filters faster. The lens pass's taps do so for an aberration
// radius from 0 to 7.
struct EdgeClampedInput {
  int32_t pass;
  int32_t unit;
  int32_t bound;  // string-table index of the uniform
  float lowest, highest;
};
constexpr EdgeClampedInput EdgeClampedInputs[] = {{LensPass, LensImageUnit, NameChromaticAberrationRadius, 0.0f, 7.0f}};

// The pass constants' values, placed at the start of the key pool.
constexpr int PassConstantValueCount = 6;
extern const float PassConstantValues[PassConstantValueCount];
