/*
 * Asks GLX for the current drawable's width and height when x11 is set and a GLX context is
 * current, and EGL for the current draw surface otherwise; a zero size or failed query returns
 * false and leaves width and height as they were.
 */
#include "platform/drawable_size.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

bool CurrentDrawableSize(bool x11, int& width, int& height) {
  if (x11 && glXGetCurrentContext()) {
    unsigned w = 0, h = 0;
    glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_WIDTH, &w);
    glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_HEIGHT, &h);
    if (w == 0 || h == 0) return false;
    width = int(w);
    height = int(h);
    return true;
  }
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  EGLint w = 0, h = 0;
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE || !eglQuerySurface(display, surface, EGL_WIDTH, &w) ||
      !eglQuerySurface(display, surface, EGL_HEIGHT, &h) || w <= 0 || h <= 0) {
    return false;
  }
  width = w;
  height = h;
  return true;
}
