// Render targets: 17 framebuffer objects with 19 RGBA32F textures handed out in
// target order, plus the screen as target 0. Created once by
// CreateRenderTargets and never resized or released.
#pragma once

struct RenderState;

struct TargetExtent {
  int width;
  int height;
};

// Target 0 is the screen; the others come from their descriptor, divided by
// the divisor with truncation.
TargetExtent TargetSize(int target, int screenWidth, int screenHeight);
// Index into Textures of attachment `attachment` of target `target`.
int TextureIndex(int target, int attachment);
void CreateRenderTargets(RenderState& state);
