#include "platform/headless.h"

#include <epoxy/egl.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int RequiredGlVersion = 42;

}  // namespace

bool CreateHeadlessContext(std::string& error) {
  // Without these client extensions the call below does not exist, and
  // libepoxy would abort the process instead of returning an error.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
      !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    error = "no EGL surfaceless platform (is Mesa's EGL installed?)";
    return false;
  }
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    error = "no EGL surfaceless display (is Mesa's EGL installed?)";
    return false;
  }
  eglBindAPI(EGL_OPENGL_API);
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  eglChooseConfig(display, configAttributes, &config, 1, &configs);
  const EGLint contextAttributes[] = {
      EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 2,
      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT,
                                        contextAttributes);
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error = "no OpenGL 4.2 compatibility context on EGL; update Mesa or use a GPU driver";
    return false;
  }
  if (epoxy_gl_version() < RequiredGlVersion) {
    error = "no OpenGL 4.2 context: the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  return true;
}

namespace {

// GL rows run bottom-up; images run top-down.
void FlipRows(std::vector<uint8_t>& pixels, int width, int height) {
  const size_t row = size_t(width) * 4;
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
  glReadPixels(0, 0, readback.width, readback.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

std::vector<uint8_t> FinishReadback(ScreenReadback& readback, int slot) {
  std::vector<uint8_t> pixels(size_t(readback.width) * readback.height * 4);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[slot]);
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
