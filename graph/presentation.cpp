/*
 * Scales a rendered picture into a drawable, keeping its aspect. FitPicture finds the centred
 * rectangle, and PresentFramebuffer clears the destination to black and blits the source into that
 * rectangle with linear filtering; PresentScreen passes the state's screen framebuffer and render
 * size as the source.
 */
#include "graph/presentation.h"

#include <algorithm>
#include <cmath>

#include "graph/render_state.h"

PictureRect FitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
  // The smaller ratio decides and the other side gets bars: 1280x720 into 1920x1200 gives min(1.5,
  // 1.667) = 1.5, so 1920x1080 at y 60.
  const double scale = std::min(double(areaWidth) / pictureWidth, double(areaHeight) / pictureHeight);
  // The clamp keeps at least one pixel, and rounding can never overshoot the area.
  const int width = std::clamp(int(std::lround(pictureWidth * scale)), 1, areaWidth);
  const int height = std::clamp(int(std::lround(pictureHeight * scale)), 1, areaHeight);
  return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

void PresentScreen(const RenderState& state, GLuint framebuffer, int width, int height, int pictureWidth,
                   int pictureHeight) {
  PresentFramebuffer(state.ScreenFramebuffer, state.ScreenWidth, state.ScreenHeight, framebuffer, width, height,
                     pictureWidth, pictureHeight);
}

void PresentFramebuffer(GLuint source, int sourceWidth, int sourceHeight, GLuint framebuffer, int width, int height,
                        int pictureWidth, int pictureHeight) {
  const PictureRect rect = FitPicture(pictureWidth, pictureHeight, width, height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
}
