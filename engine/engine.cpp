#include "engine/engine.h"

#include "graph/presentation.h"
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

int PictureWidth(const Engine& engine) {
  return engine.level == 0 ? engine.render.ScreenWidth : engine.levels[0].width;
}

int PictureHeight(const Engine& engine) {
  return engine.level == 0 ? engine.render.ScreenHeight : engine.levels[0].height;
}

void PresentFrame(Engine& engine) {
  if (!engine.window || engine.render.ScreenFramebuffer == 0) return;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  PresentScreen(engine.render, 0, width, height, PictureWidth(engine), PictureHeight(engine));
}

void ShowFrame(Engine& engine) {
  if (!engine.window) return;
  PresentFrame(engine);
  SwapWindow(engine.window);
}
