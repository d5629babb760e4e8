// Rendering without a display: an OpenGL 4.2+ compatibility context that
// draws into no window (on Linux EGL's surfaceless platform, on Windows a
// hidden window's WGL context), and an off-screen 8-bit RGBA framebuffer that
// stands in for the screen. Used by the frame renderer and by the tests.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

// Makes a context current on this thread. False, with the cause in `error`,
// when no such context or no OpenGL 4.2 is available.
bool CreateHeadlessContext(std::string& error);

// The pixels of an RGBA8 screen framebuffer (see CreateScreenFramebuffer in
// graph/render_targets.h), top row first, 4 bytes each.
std::vector<uint8_t> ReadScreen(GLuint framebuffer, int width, int height);

// Reading the screen back without waiting for it: StartReadback copies the
// screen into buffer `slot` (0 or 1) and returns at once where the driver can
// copy in the background; FinishReadback waits for that copy and returns its
// pixels, top row first. Reading frame k's slot after starting frame k + 1
// keeps rendering and reading back overlapped.
struct ScreenReadback {
  GLuint buffers[2] = {};
  int width = 0;
  int height = 0;
};
void InitReadback(ScreenReadback& readback, int width, int height);
void StartReadback(ScreenReadback& readback, GLuint framebuffer, int slot);
std::vector<uint8_t> FinishReadback(ScreenReadback& readback, int slot);
void FreeReadback(ScreenReadback& readback);
