// The render graph as data: 18 render-target descriptors, 55 passes with their
// programs, targets, inputs and constants, and the three pass lists that the
// scenes name. graph/ walks these tables; nothing here is code.
#pragma once
#include <cstdint>

#include "data/string_table.h"

constexpr int TargetCount = 19;   // target 0 is the screen and has no descriptor
constexpr int TextureCount = 20;
constexpr int PassCount = 55;
constexpr int MaxAttachments = 8;
constexpr int MaxPassInputs = 8;
constexpr int MaxPassConstants = 3;

struct RenderTarget {
  int32_t attachments;  // 1 to 8
  int32_t width;        // 0: the screen's size
  int32_t height;       // read only when width is non-zero
  int32_t divisor;      // both dimensions are divided by it, truncating
  int32_t isStatic;     // non-zero: drawn only in the precalc frame
};

struct Pass {
  int32_t program;
  int32_t target;
};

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

extern const RenderTarget RenderTargets[TargetCount];  // entry 0 is never read
extern const Pass Passes[PassCount];
extern const PassInputs PassInputLists[PassCount];
extern const PassConstants PassConstantLists[PassCount];

// Each list is its pass count followed by its pass numbers. A scene's
// pass-list start indexes from PassListOrigin, and the count sits one element
// before the start.
constexpr int PassListStorageSize = 3 * 48;
constexpr int PassListOrigin = 1;
constexpr int32_t PassListA = 0, PassListB = 48, PassListC = 96;
extern const int32_t PassListStorage[PassListStorageSize];

// A pass list's entries: the indices of PassListStorage from `first` up to
// `end`, each holding a pass (PassOfEntry). The plan and the studio know an
// entry by its index. Nothing but these reads PassListStorage.
struct ListEntries {
  int32_t first;
  int32_t end;
};
ListEntries EntriesOf(int32_t list);
int PassOfEntry(int32_t entry);
// Whether a pass of the list draws with `program`.
bool ListDrawsWith(int32_t list, int program);

// Inputs that may be read through a sampler clamped to the edge in place
// of the target's GL_CLAMP: while the uniform `bound` of the pass's program
// lies in [lowest, highest], every lookup of the pass stays between the
// outermost texel centres, where the two give the same values and edge
// clamping filters faster. The lens pass's taps do so for an aberration
// radius from 0 to 7, also where the grading draws the lens pass (the
// plan's takesIn), reading the lens's input on the same unit.
struct EdgeClampedInput {
  int32_t pass;
  int32_t unit;
  int32_t bound;  // string-table index of the uniform
  float lowest, highest;
};
constexpr EdgeClampedInput EdgeClampedInputs[] = {{44, 0, NameChromaticAberrationRadius, 0.0f, 7.0f}};

// The G-buffer's third attachment: what each pixel reflects (tint times
// reflectivity) and how blurred, which the reflection passes read.
constexpr int ReflectionTintTexture = 5;

// The pass constants' values, placed at the start of the key pool.
constexpr int PassConstantValueCount = 6;
extern const float PassConstantValues[PassConstantValueCount];
