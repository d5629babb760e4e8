// Plans how the pass lists are drawn (graph/pass_plan.h) from what the
// programs' sources say, so that a changed world cannot silently lose its
// reflections: a reflection chain is left out only when the driver's own
// compiler shows that every material of the world its G-buffer pass draws
// has reflectivity and blur 0, and scissored only to the block its
// composite reads (from the world's REFL_FACTOR) and the reach of its blurs
// (from the largest blur the compiler shows any material can give).
#pragma once

struct Production;
struct RenderState;

// Plans every pass list of `state` anew from the programs' fragments in
// `strings` (indexed like the production's strings). Needs a current context; leaves
// the framebuffer, viewport and program bound as it found them. The first
// call makes the state's zero texture and its clamp-to-edge sampler.
void PlanPassLists(RenderState& state, const char* const* strings);

// True when recipe `program` is a world whose every material has
// reflectivity 0 and blur 0, whatever the hit: the compiler, given the hit
// as uniforms, keeps none of them, and the constant it leaves is zero.
// False when that cannot be shown.
bool WorldNeverReflects(const Production& production, int program, const char* const* strings);

// The smallest of 1, 2, 4, 8 and 16 that the compiler shows no material of
// the world that recipe `program` draws exceeds in blur (in size); 0 when
// none can be shown.
float MaterialBlurBound(const Production& production, int program, const char* const* strings);

// The REFL_FACTOR that recipe `program` (a world's composite) is compiled
// with; 0 when it has none.
int ReflectionFactor(const Production& production, int program, const char* const* strings);
