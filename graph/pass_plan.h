// What loading may change about how the pass lists are drawn, without
// changing a pixel of the picture: entries left out because what they draw
// can be shown to be zero, and an input read as zero in their place.
//
// The reflection chain of a pass list is the tracer pass that reads the
// G-buffer's reflection tint, the passes right after it that only move its
// image from target to target (the blurs), and the composite that then reads
// that image beside others. Where the world the G-buffer pass draws has no
// material that reflects or blurs, every tint is zero, the tracer writes
// zero everywhere, the blurs of zero are zero, and the composite adds zero:
// the chain can be left out and the composite read a zero texture instead.
// Whether a world is such a world is asked of its materials at loading (see
// engine/pass_planning.h).
#pragma once
#include <cstdint>

#include "data/render_graph.h"

struct PlannedEntry {
  bool leftOut = false;
  int32_t zeroInputUnit = -1;  // this unit reads the zero texture, not its input
};

// Indices into PassListStorage of one list's reflection chain.
struct ReflectionChain {
  int32_t gbuffer = -1;     // the last entry before the tracer that draws the tint's target
  int32_t tracer = -1;
  int32_t last = -1;        // the last entry that only moves the tracer's image
  int32_t composite = -1;
  int32_t compositeUnit = -1;
};

// The reflection chain of the pass list that starts at `list` (a pass-list
// start such as PassListB); gbuffer is -1 when the list has none of that
// shape.
ReflectionChain FindReflectionChain(int32_t list);

// True when the plan depends on recipe `program`: some chain's G-buffer pass
// draws with it.
bool PlanDependsOn(int program);
