// What loading may change about how the pass lists are drawn, without
// changing a pixel of the picture: entries left out because what they draw
// can be shown to be zero, and an input read as zero in their place; copies
// left out, their readers reading the image copied; two passes drawn as one.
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
//
// A world that reflects may trace its reflections into the lower-left block
// of 1/F of the screen's width and height (F its REFL_FACTOR), which the
// composite stretches over the screen by reading at 1/F of each pixel's
// place. Then only that block, and the pixels the blurs reach from it,
// matter: the tracer and the blurs are drawn into that rectangle alone
// (scissored), and the pixels outside keep what they held. The blurs' reach
// is bounded by the largest blur any material gives, also asked of the
// compiler; without such a bound the chain is drawn whole.
//
// A copy pass followed by a pass that reads the copy and draws back into the
// copy's source can be left out, the reader reading the source and drawing
// into the copy's target (CopyBeforeReader). And the last pass, the grading,
// reads its image at its own pixel alone (loading checks that with a probe
// build): when that image is the lens pass's and nothing else reads it, one
// program makes the lens's colour and grades it at once (LensIntoGrading).
#pragma once
#include <cstdint>

#include "data/render_graph.h"

struct PlannedEntry {
  bool leftOut = false;
  int32_t zeroInputUnit = -1;  // this unit reads the zero texture, not its input
  // When scissorDivisor is not 0, the pass draws only the rectangle from the
  // target's lower-left corner that ScissorSide gives for each side.
  int32_t scissorDivisor = 0;
  int32_t scissorMargin = 0;  // in texels
  // Where the pass's input is texture swapFrom, it reads swapTo instead.
  int32_t swapFrom = -1;
  int32_t swapTo = -1;
  // Not -1: this entry also does the work of the entry `takesIn` entries
  // before it (which is left out), drawing with the state's TakingInProgram
  // and reading that entry's input in place of its output.
  int32_t takesIn = -1;
  int32_t drawInto = -1;  // not -1: the target drawn in place of the pass's own
};

// The target that a planned entry of `pass` draws into.
int DrawnTarget(int pass, const PlannedEntry& entry);

// Whether recipe `program` takes string-table fragment `fragment`, and the
// recipe's last fragment, its main.
bool RecipeUses(int program, int32_t fragment);
int32_t MainFragment(int program);

// How much of a target side `side` a planned entry draws: the texels the
// composite reads, 0 to ceil((side - 1) / divisor) with its bilinear
// neighbour, plus the margin; never more than the side.
int ScissorSide(const PlannedEntry& entry, int side);

// A pass list's depth of field: the run of entries of the depth-of-field
// programs, the image its first entry reads and the one its last draws, the
// entry before the run that draws the former (its feeder), and the first
// later entry that draws over the latter (`end`, the list's end when none
// does). With the focus fixed the run only copies its image, colour clamped
// at 0; the feeder's program then makes that clamp itself (see DofFocusFixed
// in engine/program_assembly.h), so the run can be left out and the entries
// after it up to `end` read its input image in place of its output.
struct DepthOfFieldRun {
  int32_t first = -1, last = -1;
  int32_t input = -1, output = -1;  // texture indices
  int32_t feeder = -1;
  int32_t end = -1;
  bool redrawn = false;  // `end` is an entry that draws over the output
};
DepthOfFieldRun FindDepthOfField(int32_t list);

// A pass list's lens pass and the grading right after it that reads its
// image, when the two can be drawn as one: the lens pass reads one image,
// draws one screen-sized image that no later entry reads, and the grading
// draws the screen. Both -1 otherwise.
struct LensIntoGrading {
  int32_t lens = -1, grading = -1;
};
LensIntoGrading FindLensIntoGrading(int32_t list);

// A pass list's copy pass (the copy program: its one input, every channel,
// texel for texel) and the entry right after it, the reader, which reads
// the copy alone and draws into the target the copy reads from, of the same
// size. The reader may read the copy's input and draw into the copy's target
// instead, and the copy be left out: from then on each of the two targets
// holds the image the other would have held (the copy's target the reader's
// image, the source target its own image, which the copy would have
// repeated). All -1 when the list has no such pair.
struct CopyBeforeReader {
  int32_t copy = -1, reader = -1;
  int32_t source = -1, copied = -1;  // the copy's input and output textures
};
CopyBeforeReader FindCopyBeforeReader(int32_t list);

// Entries (indices into PassListStorage, see EntriesOf) of one list's
// reflection chain.
struct ReflectionChain {
  int32_t gbuffer = -1;     // the last entry before the tracer that draws the tint's target
  int32_t tracer = -1;
  int32_t last = -1;        // the last entry that only moves the tracer's image
  int32_t composite = -1;
  int32_t compositeUnit = -1;
};

// The reflection chain of the pass list that starts at `list` (a pass-list
// start of PassLists); gbuffer is -1 when the list has none of that shape.
ReflectionChain FindReflectionChain(int32_t list);

// The texels a blur pass reaches on either side of its pixel, with its
// bilinear neighbour, when no alpha it reads exceeds `blurBound` in size;
// -1 when `pass` is not a pass of the blur program.
int BlurReach(int pass, float blurBound);

// The margin that a chain's blurs need around the texels the composite
// reads (see ScissorSide); -1 when a pass between tracer and composite is
// not a blur.
int ChainMargin(const ReflectionChain& chain, float blurBound);

// True when the plan depends on recipe `program`: some chain's G-buffer or
// composite pass draws with it, or some list's lens or grading pass.
bool PlanDependsOn(int program);
