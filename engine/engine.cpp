#include "engine/engine.h"

#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "platform/window.h"

void ChooseScreenTarget(Engine& engine) {
  if (!engine.window) return;
  RenderState& render = engine.render;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  const bool direct = width == render.ScreenWidth && height == render.ScreenHeight;
  if (!direct && engine.ScaledScreenFramebuffer == 0) {
    engine.ScaledScreenFramebuffer = CreateScreenFramebuffer(render.ScreenWidth, render.ScreenHeight);
  }
  render.ScreenFramebuffer = direct ? 0 : engine.ScaledScreenFramebuffer;
  render.Framebuffers[0] = render.ScreenFramebuffer;
}

void PresentFrame(Engine& engine) {
  if (!engine.window || engine.render.ScreenFramebuffer == 0) return;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  PresentScreen(engine.render, 0, width, height);
}

void ShowFrame(Engine& engine) {
  if (!engine.window) return;
  PresentFrame(engine);
  SwapWindow(engine.window);
}
