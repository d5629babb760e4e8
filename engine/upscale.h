// The picture on its way to the window: rendered at a smaller level of
// dynamic resolution (or into a window of another size), it is scaled to the
// shown rectangle. Two ways: the bilinear stretch (the hardware's filtered
// blit, kept as the control the other is measured against), and an
// edge-adaptive upscale written here: five filtered taps around the point,
// the direction across the local edge from their luma, the ramp across that
// edge made steeper (by as much as the picture is magnified, within a
// bound) between the two sides, and a light unsharp mask; everything kept
// within the taps' own range, so that nothing rings. Shrinking, or a
// picture shown at its own size, is always the blit.
#pragma once
#include "platform/gl.h"

struct Engine;

enum class Upscale { EdgeAdaptive, Bilinear };

// What the engine's target 0 holds, into `framebuffer` (0: the window) of
// `width` x `height`, cleared to black first, in the largest rectangle of the
// picture's shape (PictureWidth x PictureHeight) that fits, centred. The
// edge-adaptive upscale's program is compiled the first time it is needed;
// if it cannot be, the blit stands in.
void PresentPicture(Engine& engine, GLuint framebuffer, int width, int height,
                    Upscale upscale = Upscale::EdgeAdaptive);

// The weight of the across-edge steepening at a magnification of `scale`
// (the shown side over the rendered one): 1 (none) when not magnified.
float EdgeSteepness(float scale);
