// What loading may change about how the pass lists are drawn, without
// changing a pixel of the picture: entries left out because what they draw
// can be shown to be zero, an input read as zero in their place, and
// entries drawn only over the part of their target that is read later.
//
// The reflection chain of a pass list is the tracer pass that reads the
// G-buffer's reflection tint, the passes right after it that only move its
// image from target to target (the blurs), and the composite that then reads
// that image beside others. Where the world the G-buffer pass draws has no
// material that reflects or blurs, every tint is zero, the tracer writes
// zero everywhere, the blurs of zero are zero, and the composite adds zero:
// the chain can be left out and the composite read a zero texture instead.
// Whether a world is such a world is asked of its materials at loading, and
// whether its blurs keep zeros is measured by drawing them (see
// engine/pass_planning.h).
//
// A world that reflects may trace its reflections into the lower-left block
// of 1/F of the screen's width and height (F its REFL_FACTOR), which the
// composite stretches over the screen by reading at 1/F of each pixel's
// place. Then only that block, and the pixels the blurs reach from it,
// matter: the tracer and the blurs are drawn into that rectangle alone
// (scissored), and the pixels outside keep what they held. The blurs' reach
// is measured by drawing each over one lit texel with every spacing up to
// the largest blur any material gives, which is asked of the compiler;
// without such a bound, or a blur whose reach a probe cannot see, the chain
// is drawn whole.
//
// A shortcut is worth its place here only where it saves a few per cent of
// a world's frame: each rests on facts that loading must check again for
// every build of the programs it concerns, and each is one more way for the
// plan to draw something other than the picture.
#pragma once
#include <cstdint>

#include "data/production.h"

struct PlannedEntry {
  bool leftOut = false;
  int32_t zeroInputUnit = -1;  // this unit reads the zero texture, not its input
  // When scissorDivisor is not 0, the pass draws only the rectangle from the
  // target's lower-left corner that ScissorSide gives for each side.
  int32_t scissorDivisor = 0;
  int32_t scissorMargin = 0;  // in texels
};

// How much of a target side `side` a planned entry draws: the texels the
// composite reads, 0 to ceil((side - 1) / divisor) with its bilinear
// neighbour, plus the margin; never more than the side.
int ScissorSide(const PlannedEntry& entry, int side);

// Entries (indices into the production's listStorage, see EntriesOf) of one list's
// reflection chain.
struct ReflectionChain {
  int32_t gbuffer = -1;     // the last entry before the tracer that draws the tint's target
  int32_t tracer = -1;
  int32_t last = -1;        // the last entry that only moves the tracer's image
  int32_t composite = -1;
  int32_t compositeUnit = -1;
};

// The reflection chain of the pass list that starts at `list` (a pass-list
// start of the production's lists); gbuffer is -1 when the list has none of
// that shape, or the production names no reflection tint.
ReflectionChain FindReflectionChain(const Production& production, int32_t list);

// True when the plan depends on recipe `program`: some pass of a chain, from
// the G-buffer's to the composite, draws with it.
bool PlanDependsOn(const Production& production, int program);
