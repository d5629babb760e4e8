/*
 * Loads the render graph behind the loading bar, routes each frame's screen target, presents it,
 * and rebuilds uniform state for jumps. ChooseScreenTarget must run before a frame's RenderFrame
 * and ShowFrame after it, because ShowFrame scales only when ChooseScreenTarget sent target 0 off
 * screen. ReplayEarlierScenes sends, for each finished scene, the uniforms of its last frame at 60
 * fps.
 */
#include "host/engine.h"

#include "graph/pass_executor.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "host/loading_screen.h"
#include "host/program_assembly.h"
#include "platform/window.h"

namespace {

constexpr int ReplayFramesPerSecond = 60;

float BeatOfFrame(int frame) {
  const float seconds = float(frame) / float(ReplayFramesPerSecond);
  return seconds * BeatsPerSecond;
}

// The last frame at 60 frames per second whose beat lies before `end`.
int LastFrameBefore(float end) {
  // A first guess from the division is corrected both ways against float rounding. For end 16
  // beats, 16 / 2.4333334 * 60 gives 394; frame 394 lies at about beat 15.98 and frame 395 at
  // about 16.02, so 394 is returned.
  int frame = int(end / BeatsPerSecond * ReplayFramesPerSecond);
  while (frame > 0 && BeatOfFrame(frame) >= end) --frame;
  while (BeatOfFrame(frame + 1) < end) ++frame;
  return frame;
}

}  // namespace

std::string LoadEverything(Engine& engine) {
  AdvanceLoadingBar(engine);
  CompilePrograms(engine);
  const std::string problem = CreateRenderTargets(engine.render);
  if (!problem.empty()) return problem;
  AdvanceLoadingBar(engine);
  RenderFrame(engine.render, 0.0f, 0.0f, true);
  AdvanceLoadingBar(engine);
  return "";
}

void ChooseScreenTarget(Engine& engine) {
  if (!engine.window) return;
  RenderState& render = engine.render;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  const bool direct = width == render.ScreenWidth && height == render.ScreenHeight;
  if (!direct && engine.ScaledScreenFramebuffer == 0) {
    engine.ScaledScreenFramebuffer = CreateScreenFramebuffer(render.ScreenWidth, render.ScreenHeight);
  }
  // 0 is the window's own framebuffer. A window of another size gets the render-size framebuffer,
  // which ShowFrame later scales into it. Entry 0 of Framebuffers follows the same choice each
  // frame.
  render.ScreenFramebuffer = direct ? 0 : engine.ScaledScreenFramebuffer;
  render.Framebuffers[0] = render.ScreenFramebuffer;
}

void ShowFrame(Engine& engine) {
  if (!engine.window) return;
  if (engine.render.ScreenFramebuffer != 0) {
    int width = 0, height = 0;
    ClientSize(engine.window, width, height);
    PresentScreen(engine.render, 0, width, height);
  }
  SwapWindow(engine.window);
}

void ReplayEarlierScenes(RenderState& state, float beats) {
  const SceneAt at = FindScene(*state.timeline, beats);
  // A negative scene means the beat lies past the timeline, so every scene's uploads are replayed.
  const int32_t scenes = at.scene < 0 ? state.timeline->sceneCount : at.scene;
  for (int32_t m = 0; m < scenes; ++m) {
    const int frame = LastFrameBefore(SceneEnd(*state.timeline, m));
    ReplayUniforms(state, float(frame) / float(ReplayFramesPerSecond), BeatOfFrame(frame));
  }
}
