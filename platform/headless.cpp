/*
 * Reads colour attachment 0 of an off-screen framebuffer into top-down RGBA bytes, either at once
 * with ReadScreen or through two pixel pack buffers. InitReadback sizes both buffers at width ×
 * height × 4 bytes. StartReadback queues a copy into one slot, and FinishReadback maps that slot,
 * so for each slot the two calls pair in that order. FreeReadback deletes both buffers and zeroes
 * the struct.
 */
#include "platform/headless.h"

#include <algorithm>
#include <cstring>

namespace {

// GL rows run bottom-up; images run top-down.
void FlipRows(std::vector<uint8_t>& pixels, int width, int height) {
  const size_t row = size_t(width) * 4;
  // Swaps row y with its mirror: with height 3, rows 0 and 2 trade places and the middle row
  // stays.
  for (int y = 0; y < height / 2; ++y) {
    std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row, pixels.begin() + (height - 1 - y) * row);
  }
}

}  // namespace

std::vector<uint8_t> ReadScreen(GLuint framebuffer, int width, int height) {
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  FlipRows(pixels, width, height);
  return pixels;
}

void InitReadback(ScreenReadback& readback, int width, int height) {
  readback.width = width;
  readback.height = height;
  glGenBuffers(2, readback.buffers);
  for (GLuint buffer : readback.buffers) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size_t(width) * height * 4), nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void StartReadback(ScreenReadback& readback, GLuint framebuffer, int slot) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
  // With a pack buffer bound, the null pointer means offset 0 into it, so the copy goes there and
  // not to client memory.
  glReadPixels(0, 0, readback.width, readback.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

std::vector<uint8_t> FinishReadback(ScreenReadback& readback, int slot) {
  std::vector<uint8_t> pixels(size_t(readback.width) * readback.height * 4);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
  // Mapping waits for the queued copy; if the map fails, zero-filled pixels are returned.
  if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
    std::memcpy(pixels.data(), mapped, pixels.size());
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  FlipRows(pixels, readback.width, readback.height);
  return pixels;
}

void FreeReadback(ScreenReadback& readback) {
  glDeleteBuffers(2, readback.buffers);
  readback = {};
}
