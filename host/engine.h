// Everything the demo keeps between calls: the render graph's state, the
// window it shows in, and the loading bar. One instance lives for the whole
// run; tests make their own.
#pragma once
#include "platform/gl.h"

#include <string>

#include "graph/render_state.h"

struct Window;

struct Engine {
  RenderState render;
  Window* window = nullptr;  // null when rendering headless: nothing to swap
  // Target 0 while the window's drawable differs from the render size: the
  // picture is rendered here and scaled into the window. Made when first needed.
  GLuint ScaledScreenFramebuffer = 0;

  GLuint LoaderProgram = 0;
  float LoadProgress = 0.0f;
};

constexpr float MillisecondsToSeconds = 0.001f;
constexpr float BeatsPerSecond = 2.4333334f;  // 146 beats per minute

// The loading steps after the fade: the bar advances once after the fade, once
// per program, once after the render targets and once after the precalc
// frame, which fills every off-screen target. Empty when done; otherwise why
// the render targets could not be made, and nothing is rendered.
std::string LoadEverything(Engine& engine);
// Notes what loading leaves behind that RestoreLoadedState puts back. Called
// by LoadEverything; a loader of its own (the browser's) calls it after its
// precalc frame.
void NoteLoadedState(RenderState& state);

// Before drawing into target 0 in a window: the window itself when its
// drawable has the render size, the scaled screen framebuffer otherwise.
// Headless, target 0 stays the off-screen screen.
void ChooseScreenTarget(Engine& engine);
// Shows what target 0 holds: scaled into the window when the picture was
// rendered off screen, then swapped. Headless, nothing to do.
void ShowFrame(Engine& engine);

// Puts the programs' uniforms and the texture units back as loading left
// them: every uniform at 0 or its initialiser's value, but for the programs
// of the precalc frame, which keep what it sent them. Before
// ReplayEarlierScenes, a jump to another beat (a seek, playing again) then
// shows what playing from the start to that beat shows.
void RestoreLoadedState(RenderState& state);

// Rebuilds the uniform values that the scenes before `beats` leave in the
// programs when the demo plays from the start: each earlier scene's uploads
// are replayed as its last frame at 60 frames per second would send them.
void ReplayEarlierScenes(RenderState& state, float beats);
