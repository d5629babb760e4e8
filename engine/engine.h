// The engine: the demo's render graph loaded and played, whatever mode runs
// it. This header holds its state and how a rendered frame reaches the
// screen; the other headers of engine/ say how it loads (loading.h), what
// each scene begins with (scene_starts.h), and how frames follow a clock in
// real time (playback.h).
//
// Order of use: a GL context (a window, or headless), a Loader or the
// loading steps, then frames: ChooseScreenTarget, RenderFrame (graph/), and
// ShowFrame, which PlayFrameAt does in one call.
#pragma once
#include "platform/gl.h"

#include "engine/governor.h"
#include "graph/render_state.h"

struct Window;

// The render targets of one internal size (see governor.h and
// resolution.h), made the first time playback renders at it and kept.
struct RenderLevel {
  bool made = false;
  int width = 0;
  int height = 0;
  GLuint screen = 0;  // the off-screen screen of this size
  GLuint framebuffers[MaxTargets] = {};
  GLuint textures[MaxTextures] = {};
  // The precalc frames drawn (RenderState::precalcFrames) when its
  // screen-sized render-once images were last drawn.
  int onceDrawnAt = 0;
};

// Everything the demo keeps between calls: the render graph's state, the
// window it shows in, and the loading bar. One instance lives for the whole
// run; tests make their own.
struct Engine {
  RenderState render;
  Window* window = nullptr;  // null when rendering headless: nothing to swap
  // Target 0 while the window's drawable differs from the render size: the
  // picture is rendered here and scaled into the window. Made when first needed.
  GLuint ScaledScreenFramebuffer = 0;
  // Target 0 off screen even where the drawable has the render size: the
  // picture is kept there to be shown again (paused playback), as a back
  // buffer is not kept past a swap.
  bool keepsPicture = false;

  GLuint LoaderProgram = 0;
  float LoadProgress = 0.0f;

  // Dynamic resolution: the size the picture is shown at (what loading
  // made, level 0), and the level the render state holds now. The targets
  // of the level in use live in `render`; the others wait here.
  int level = 0;
  RenderLevel levels[ResolutionLevelCount];
  // Loading stopped at a fault of the production's files (a program that
  // does not compile, more than the driver takes), not of the machine.
  bool productionRefused = false;
};

// Before drawing into target 0 in a window: the window itself when its
// drawable has the render size (and the picture is not kept), the scaled
// screen framebuffer otherwise.
// Headless, target 0 stays the off-screen screen.
void ChooseScreenTarget(Engine& engine);
// Shows what target 0 holds: scaled into the window when the picture was
// rendered off screen, then swapped. Headless, nothing to do.
void ShowFrame(Engine& engine);
// ShowFrame's first half, for a mode that draws over the picture in the
// window before the swap: the picture in the window's back buffer.
void PresentFrame(Engine& engine);

// The size the picture is shown at, whatever level renders it.
int PictureWidth(const Engine& engine);
int PictureHeight(const Engine& engine);
