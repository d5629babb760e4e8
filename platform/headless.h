// Rendering without a display: an OpenGL 4.2+ compatibility context on EGL's
// surfaceless platform, and an off-screen 8-bit RGBA framebuffer that stands
// in for the screen. Used by the frame renderer and by the tests.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

// Makes a context current on this thread. False, with the cause in `error`,
// when EGL or OpenGL 4.2 is not available.
bool CreateHeadlessContext(std::string& error);

// An RGBA8 framebuffer of the given size, to be used as the screen.
GLuint CreateScreenFramebuffer(int width, int height);
// Its pixels, top row first, 4 bytes each.
std::vector<uint8_t> ReadScreen(GLuint framebuffer, int width, int height);
