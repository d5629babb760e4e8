/*
 * Creates a desktop OpenGL 4.2 compatibility context on Mesa's EGL surfaceless platform and makes
 * it current with no draw or read surface. Each step, from the extension check through display,
 * config, context and version, returns false with its own message and stops at the first that
 * fails.
 */
#include "platform/headless.h"

#include <epoxy/egl.h>

#include <string>

namespace {

// Major and minor as one number, the form epoxy_gl_version reports: 4.2 is 42.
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
  // When no config matches, configs stays 0 and the context is asked for without one.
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
    // A driver at 3.3 reports 33, which is printed as "3.3".
    error = "no OpenGL 4.2 context: the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  return true;
}
