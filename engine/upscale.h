// The picture on its way to the window: rendered at a smaller level of
// dynamic resolution (or into a window of another size), it is scaled up to
// the shown rectangle. Two ways: the bilinear stretch (the hardware's
// filtered blit, kept as the control the other is measured against), and
// the edge-adaptive upscale written here, in two steps. At the picture's own
// size, each pixel is sharpened against the mean of its four neighbours, by
// an amount that falls with the luma gradient across it (fully on gentle
// shading and soft edges, not at all on a strong edge, where it would only
// ring) and kept within the range of those five pixels (a lone speck, which
// is mostly a level's aliasing, stays as it is). Then the sharpened picture
// is stretched bilinearly. The first step costs five reads per pixel of the
// level (a small share of the frame at a small level); the second is the
// stretch itself. Shrinking, or a picture shown at its own size, is always
// the plain blit.
#pragma once
#include "platform/gl.h"

struct Engine;

enum class Upscale { EdgeAdaptive, Bilinear };

// What the engine's target 0 holds, into `framebuffer` (0: the window) of
// `width` x `height`, cleared to black first, in the largest rectangle of the
// picture's shape (PictureWidth x PictureHeight) that fits, centred. The
// edge-adaptive upscale's program and its picture-sized target are made the
// first time they are needed (the target again when the size changes); if
// they cannot be, the blit stands in.
void PresentPicture(Engine& engine, GLuint framebuffer, int width, int height,
                    Upscale upscale = Upscale::EdgeAdaptive);

// The first step alone: target 0's picture sharpened at its own size, in a
// framebuffer of that size (kept until the size changes); 0 when the program
// or the target could not be made.
GLuint SharpenPicture(const Engine& engine);
