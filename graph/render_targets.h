// Render targets: a framebuffer object per target of the production, with
// its textures handed out in target order, plus the screen as target 0.
// Created once by CreateRenderTargets and never resized or released.
//
// Before creating them, RenderSizeProblem says whether the driver can hold a
// screen of the asked size at all; CreateRenderTargets then says whether it
// really did. Either failure is reported instead of rendering black frames.
#pragma once
#include <string>

#include "data/production.h"
#include "platform/gl.h"

struct RenderState;

// An RGBA8 framebuffer of the given size, to stand in for the screen when
// the picture is not drawn straight into a window; left bound, with the
// viewport covering it. Its colour is a texture (ScreenTexture), filtered
// linearly and clamped to its edge, which the upscale to the window reads.
GLuint CreateScreenFramebuffer(int width, int height);
// The texture of a framebuffer CreateScreenFramebuffer made; 0 for any other.
GLuint ScreenTexture(GLuint framebuffer);

struct TargetExtent {
  int width;
  int height;
};

// Target 0 is the screen; the others come from their descriptor, divided by
// the divisor with truncation.
TargetExtent TargetSize(const Production& production, int target, int screenWidth, int screenHeight);
// (Which texture is which target's attachment is the render graph's own
// numbering: TextureIndex and TargetOfTexture in data/production.h.)

// The units (bit i for uImages[i]) at which some pass of `program` reads a
// texture that does not repeat: a target's texture that is drawn every frame.
unsigned NonRepeatingInputUnits(const Production& production, int program);

// Empty when every target fits the driver's texture, renderbuffer and
// viewport limits at this screen size; otherwise the reason.
std::string RenderSizeProblem(const Production& production, int screenWidth, int screenHeight);
// Empty when the driver can draw every target's images at once and sample
// every pass's inputs; otherwise which target or pass it cannot.
std::string DriverLimitProblem(const Production& production);

// Creates every target (once DriverLimitProblem finds none). Empty when all of them were created and are complete
// (targets too small to hold a pixel are left empty, as they draw nothing);
// otherwise the GL error or the incomplete framebuffer, with the size. With
// `shareFixedFrom`, the render-once targets of a fixed size are not made
// again: they are those of that state, which hold the same images at any
// screen size.
std::string CreateRenderTargets(RenderState& state, const RenderState* shareFixedFrom = nullptr);
