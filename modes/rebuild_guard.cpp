#include "modes/rebuild_guard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/scene_starts.h"
#include "graph/pass_executor.h"
#include "graph/render_state.h"
#include "platform/gl.h"
#include "platform/window.h"

namespace {

using Clock = FrameWatch::Clock;

// From this frame cost on, the passes are waited for one by one, so that
// Escape is answered within a pass rather than a frame.
constexpr double SlowFrameSeconds = 0.25;
// Rebuilt programs whose first frame costs more than both of these (the
// factor times what the previous build cost) are taken back.
constexpr double RunawayFactor = 10;
constexpr double RunawaySeconds = 1;

// The executor's hook, after each pass: while passes are waited for, answers
// the window, and stops the frame when the window asks to end or a trial has
// passed its bound.
bool AfterPass(void* data) {
  FrameWatch& watch = *static_cast<FrameWatch*>(data);
  if (!watch.waitForPasses) return false;
  glFinish();
  if (PumpMessages(watch.window) || EscapePressed(watch.window)) watch.quit = true;
  if (watch.trial && !watch.overBound) {
    const double elapsed = SecondsSince(watch.trialStart);
    watch.overBound = elapsed > watch.boundSeconds;
    watch.stoppedAfter = elapsed;
  }
  return watch.quit || watch.overBound;
}

// The precalc frame drawn once more, as loading drew it (the same programs
// draw the same images).
double TimePrecalcFrame(RenderState& render) {
  glFinish();
  const Clock::time_point start = Clock::now();
  RenderFrame(render, 0.0f, 0.0f, true);
  glFinish();
  return SecondsSince(start);
}

// "0.0052", "0.05", "4.2", "12.0"
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 1 ? "%.2g" : "%.1f", seconds);
  return text;
}

}  // namespace

void WatchFrames(FrameWatch& watch, RenderState& render, Window* window, bool rebuilds) {
  watch.window = window;
  if (rebuilds) watch.precalcSeconds = TimePrecalcFrame(render);
  render.afterPass = AfterPass;
  render.afterPassData = &watch;
}

ReloadResult ReloadWatched(FrameWatch& watch, ShaderFolder& folder, RenderState& render) {
  // The first poll waits for a frame of the loaded build, whose cost a
  // rebuild is held to.
  if (watch.frameSeconds <= 0) return ReloadResult();
  // Saves settle by the host's steady clock.
  const double nowMs = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
  ReloadResult result = ReloadChangedShaders(folder, render, nowMs);
  if (result.replacedCount == 0) return result;
  watch.rebuilt = result;
  watch.trial = true;
  watch.overBound = false;
  watch.waitForPasses = true;
  watch.previousSeconds = watch.frameSeconds + (result.rerunPrecalc ? watch.precalcSeconds : 0);
  watch.boundSeconds = std::max(RunawaySeconds, RunawayFactor * watch.previousSeconds);
  glFinish();  // what was queued before is not the new build's
  watch.trialStart = Clock::now();
  if (result.rerunPrecalc) {
    RenderFrame(render, 0.0f, 0.0f, true);
    watch.trialPrecalcSeconds = SecondsSince(watch.trialStart);
  }
  WorkOutSceneStarts(render);
  return result;
}

bool BeginWatchedFrame(FrameWatch& watch) {
  watch.frameStart = Clock::now();
  watch.waitForPasses = watch.trial || watch.frameSeconds > SlowFrameSeconds;
  return !watch.overBound;
}

bool SettleWatchedFrame(FrameWatch& watch, ShaderFolder& folder, RenderState& render) {
  if (!watch.trial) return true;
  watch.trial = false;
  ReloadResult& rebuilt = watch.rebuilt;
  if (!watch.overBound) {
    if (rebuilt.rerunPrecalc) watch.precalcSeconds = watch.trialPrecalcSeconds;
    KeepRebuild(rebuilt);
    return true;
  }
  watch.overBound = false;
  watch.takenBack = ChangedFileList(folder, rebuilt) + ": the rebuilt programs took over " +
                    SecondsText(watch.stoppedAfter) + " s for one frame (the previous build took " +
                    SecondsText(watch.previousSeconds) + " s); the previous build runs again until the next save";
  std::fprintf(stderr, "beatmarch: %s\n", watch.takenBack.c_str());
  const bool rerunPrecalc = rebuilt.rerunPrecalc;
  UndoRebuild(folder, render, rebuilt);
  if (rerunPrecalc) RenderFrame(render, 0.0f, 0.0f, true);
  WorkOutSceneStarts(render);
  return false;
}

void FrameShown(FrameWatch& watch) { watch.frameSeconds = SecondsSince(watch.frameStart); }
