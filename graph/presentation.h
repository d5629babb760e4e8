// Showing the rendered picture in a window whose drawable is not the render
// size: a display that refuses the mode switch, a desktop larger than the
// asked size, a scaled (high-density) window. The passes then draw target 0
// into an off-screen screen framebuffer of the render size, and
// PresentScreen scales it into the drawable with its aspect kept, centred
// between black bars. When the drawable matches, none of this runs: the last
// pass draws straight into the window.
#pragma once
#include "platform/gl.h"

struct RenderState;

struct PictureRect {
  int x, y, width, height;  // in the drawable, from its bottom-left corner
};

// The largest rectangle of the picture's aspect that fits the area, centred.
PictureRect FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

// Blits the screen framebuffer, filtered, into `framebuffer` (0: the
// window) of the given size, after clearing it to black. The picture keeps
// the shape of `pictureWidth` x `pictureHeight`, the size it is shown at,
// which a picture rendered smaller (dynamic resolution) only approaches.
void PresentScreen(const RenderState& state, GLuint framebuffer, int width, int height, int pictureWidth,
                   int pictureHeight);
// The same from any framebuffer of `sourceWidth` x `sourceHeight`.
void PresentFramebuffer(GLuint source, int sourceWidth, int sourceHeight, GLuint framebuffer, int width, int height,
                        int pictureWidth, int pictureHeight);
