#include "engine/engine.h"

#include "engine/upscale.h"
#include "graph/render_targets.h"
#include "platform/window.h"

void ChooseScreenTarget(Engine& engine) {
  // A smaller level always draws into its own screen, to be scaled up.
  if (!engine.window || engine.level > 0) return;
  RenderState& render = engine.render;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  const bool direct = !engine.keepsPicture && width == render.ScreenWidth && height == render.ScreenHeight;
  if (!direct && engine.ScaledScreenFramebuffer == 0) {
    engine.ScaledScreenFramebuffer = CreateScreenFramebuffer(render.ScreenWidth, render.ScreenHeight);
  }
  render.ScreenFramebuffer = direct ? 0 : engine.ScaledScreenFramebuffer;
  render.Framebuffers[0] = render.ScreenFramebuffer;
}

// The size the render state measures its pixel lengths against (FullWidth:
// level 0's while playing smaller, --size for a frame rendered at a level).
int PictureWidth(const Engine& engine) {
  return engine.render.FullWidth > 0 ? engine.render.FullWidth : engine.render.ScreenWidth;
}

int PictureHeight(const Engine& engine) {
  return engine.render.FullHeight > 0 ? engine.render.FullHeight : engine.render.ScreenHeight;
}

void PresentFrame(Engine& engine) {
  if (!engine.window || engine.render.ScreenFramebuffer == 0) return;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  PresentPicture(engine, 0, width, height);
}

void ShowFrame(Engine& engine) {
  if (!engine.window) return;
  PresentFrame(engine);
  SwapWindow(engine.window);
}
