// Everything the demo keeps between calls: the screen size, the GL objects
// created during loading, the loading bar, and the timeline state that every
// frame re-evaluates. One instance lives for the whole run; tests make their own.
#pragma once
#include <epoxy/gl.h>

#include "data/render_graph.h"
#include "data/string_table.h"
#include "timeline/timeline.h"

struct Window;

struct Engine {
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  Window* window = nullptr;       // null when rendering headless: nothing to swap
  GLuint ScreenFramebuffer = 0;   // 0 for a window; an off-screen RGBA8 one when headless

  GLuint LoaderProgram = 0;
  float LoadProgress = 0.0f;

  GLuint Programs[ProgramCount] = {};
  GLuint Framebuffers[TargetCount] = {};
  GLuint Textures[TextureCount] = {};

  const Timeline* timeline = &ProductionTimeline;
  TrackState tracks = {};
  float FrustumMatrix[16] = {};
};

constexpr float MillisecondsToSeconds = 0.001f;
constexpr float BeatsPerSecond = 2.4333334f;  // 146 beats per minute

// The loading steps after the fade: the bar advances once after the fade, once
// per program, once after the render targets and once after the precalc
// frame, which fills every off-screen target.
void LoadEverything(Engine& engine);

// Rebuilds the uniform values that the scenes before `beats` leave in the
// programs when the demo plays from the start: each earlier scene's uploads
// are replayed as its last frame at 60 frames per second would send them.
void ReplayEarlierScenes(Engine& engine, float beats);
