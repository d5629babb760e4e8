#include "host/dev_mode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "graph/pass_executor.h"
#include "host/command_line.h"
#include "host/engine.h"
#include "host/entry_point.h"
#include "host/loading_screen.h"
#include "host/shader_reload.h"
#include "host/transport.h"
#include "platform/audio.h"
#include "platform/window.h"

namespace {

constexpr double TitleEveryMs = 250;

void ApplyKey(Transport& transport, const KeyPress& press, double nowMs) {
  const double seek = press.shift ? 4 : 1;
  switch (press.key) {
    case Key::Space: TogglePause(transport, nowMs); break;
    case Key::Left: SeekBy(transport, -seek, nowMs); break;
    case Key::Right: SeekBy(transport, seek, nowMs); break;
    case Key::PageUp: PreviousScene(transport, nowMs); break;
    case Key::PageDown: NextScene(transport, nowMs); break;
    case Key::Home: Restart(transport, nowMs); break;
    case Key::L: ToggleLoop(transport, nowMs); break;
  }
}

// "scene 4 · 3.25 of 16 · beat 67.25 · 24.0 fps · paused · loop · music ended"
std::string Title(const Transport& transport, double beat, double framesPerSecond, bool musicEnded) {
  const SceneAt at = FindScene(*transport.timeline, float(beat));
  const int32_t scene = at.scene >= 0 ? at.scene : transport.timeline->sceneCount - 1;
  const double length = SceneEnd(*transport.timeline, scene) - SceneStart(*transport.timeline, scene);
  char text[160];
  std::snprintf(text, sizeof text, "beatmarch · scene %d · %.2f of %g · beat %.2f · %.1f fps%s%s%s", int(scene),
                beat - SceneStart(*transport.timeline, scene), length, beat, framesPerSecond,
                transport.playing ? "" : " · paused", transport.looping ? " · loop" : "",
                musicEnded ? " · music ended" : "");
  return text;
}

// The music follows the transport: it plays from the picture's beat while
// the transport plays (at normal speed only, as in the demo) and is stopped
// while it is paused.
void FollowWithMusic(const Transport& transport, Channel* music, double beat) {
  if (transport.playing && transport.speed == 1.0) {
    PlayChannel(music, beat / BeatsPerSecond);
  } else {
    StopChannel(music);
  }
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// From this frame cost on, the passes are waited for one by one, so that
// Escape is answered within a pass rather than a frame.
constexpr double SlowFrameSeconds = 0.25;
// Rebuilt programs whose first frame costs more than both of these (the
// factor times what the previous build cost) are taken back.
constexpr double RunawayFactor = 10;
constexpr double RunawaySeconds = 1;

// What the current build costs, measured by the host's wall clock: the last
// frame shown (from the first pass to the swap, which waits for the frame
// where the GL renders on the CPU) and the precalc frame.
struct BuildCosts {
  double frame = 0;  // 0 until a frame was shown
  double precalc = 0;
};

// What the hook between passes works with: the window to answer, and the
// trial of a rebuild's first frame.
struct FrameWatch {
  Window* window = nullptr;
  // The GL queues the passes; only a finished one tells its time or lets the
  // window be answered in the midst of a frame, at the price of the overlap
  // between passes. Worth it while a trial runs or frames are slow.
  bool waitForPasses = false;
  bool quit = false;  // the window asked to end: the frame stops, the program ends

  bool trial = false;
  Clock::time_point trialStart;
  double previousSeconds = 0;  // what the previous build cost for the same work
  double boundSeconds = 0;
  double precalcSeconds = 0;   // the trial's precalc frame, when it reran
  bool overBound = false;      // the trial's frame passed the bound and stopped
  double stoppedAfter = 0;     // seconds into the trial, at the last pass
};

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
// draw the same images): what a rebuild that reruns it is held to.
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

void JumpTo(RenderState& state, double beats) {
  RestoreLoadedState(state);
  ReplayEarlierScenes(state, float(beats));
}

// Rebuilds what changed in the shader folder. New programs start with their
// initial uniform values, and new precalc programs redraw their images: the
// frame then jumps to where it is, as a seek would. A rebuild goes on trial
// for its first frame, the precalc frame included when it reruns: past ten
// times what the previous build took for that (and at least a second), the
// frame stops after the pass in hand, which a loop without end in a saved
// fragment could otherwise stretch to minutes a frame.
ReloadResult ReloadShaders(ShaderFolder& folder, RenderState& render, double beat, const BuildCosts& costs,
                           FrameWatch& watch) {
  ReloadResult result = ReloadChangedShaders(folder, render);
  if (result.replacedCount == 0) return result;
  watch.trial = true;
  watch.overBound = false;
  watch.waitForPasses = true;
  watch.previousSeconds = costs.frame + (result.rerunPrecalc ? costs.precalc : 0);
  watch.boundSeconds = std::max(RunawaySeconds, RunawayFactor * watch.previousSeconds);
  glFinish();  // what was queued before is not the new build's
  watch.trialStart = Clock::now();
  if (result.rerunPrecalc) {
    RenderFrame(render, 0.0f, 0.0f, true);
    watch.precalcSeconds = SecondsSince(watch.trialStart);
    NoteLoadedState(render);
  }
  JumpTo(render, beat);
  return result;
}

// After the first frame of rebuilt programs: keeps them, or, when the frame
// passed its bound, puts the previous build back, says so, and redoes for it
// what the reload did. True when the frame drawn may be shown.
bool SettleTrial(ShaderFolder& folder, RenderState& render, ReloadResult& rebuilt, FrameWatch& watch,
                 BuildCosts& costs, double beat) {
  watch.trial = false;
  if (!watch.overBound) {
    if (rebuilt.rerunPrecalc) costs.precalc = watch.precalcSeconds;
    KeepRebuild(rebuilt);
    return true;
  }
  watch.overBound = false;
  std::fprintf(stderr,
               "beatmarch: %s: the rebuilt programs took over %s s for one frame (the previous build took %s s); "
               "the previous build runs again until the next save\n",
               ChangedFileList(folder, rebuilt).c_str(), SecondsText(watch.stoppedAfter).c_str(),
               SecondsText(watch.previousSeconds).c_str());
  const bool rerunPrecalc = rebuilt.rerunPrecalc;
  UndoRebuild(folder, render, rebuilt);
  if (rerunPrecalc) {
    RenderFrame(render, 0.0f, 0.0f, true);
    NoteLoadedState(render);
  }
  JumpTo(render, beat);
  return false;
}

int RunDevMode(const Options& options) {
  static ShaderFolder folder;
  if (!options.shaders.empty()) {
    if (const std::string problem = OpenShaderFolder(options.shaders, folder); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: --shaders: %s\n", problem.c_str());
      return 2;
    }
  }
  Player player;
  if (!OpenPlayer(options, player)) return 1;
  Engine& engine = *player.engine;
  RenderState& render = engine.render;

  Channel* audioClock = AudioClock(player, options);
  BuildCosts costs;
  if (!options.shaders.empty()) costs.precalc = TimePrecalcFrame(render);
  FrameWatch watch;
  watch.window = engine.window;
  render.afterPass = AfterPass;
  render.afterPassData = &watch;

  Transport transport = StartTransport(ProductionTimeline, options.startBeat, options.speed, TickMilliseconds());
  double beat = CurrentBeat(transport, TickMilliseconds());
  if (beat > 0) ReplayEarlierScenes(render, float(beat));
  FollowWithMusic(transport, player.music, beat);
  AdvanceLoadingBar(engine);

  double titleMs = TickMilliseconds();
  int framesSinceTitle = 0;
  for (;;) {
    if (watch.quit || PumpMessages(engine.window) || EscapePressed(engine.window)) break;
    double nowMs = TickMilliseconds();
    bool restartMusic = false;
    for (const KeyPress& press : TakeKeyPresses(engine.window)) {
      const bool wasPlaying = transport.playing;
      ApplyKey(transport, press, nowMs);
      restartMusic = restartMusic || wasPlaying != transport.playing;
    }
    // The music's own position moves the picture: a long run cannot drift
    // from it. Until the mixer has played a buffer, and once the music has
    // run out, the tick counter moves it on from the last anchor.
    if (audioClock && transport.playing && !transport.jumped && !ChannelEnded(audioClock)) {
      const double musicSeconds = ChannelSeconds(audioClock);
      if (musicSeconds >= 0) {
        transport.anchorBeat = musicSeconds * BeatsPerSecond;
        transport.anchorMs = nowMs;
      }
    }
    beat = CurrentBeat(transport, nowMs);
    if (TakeJump(transport)) {
      JumpTo(render, beat);
      restartMusic = true;
    }
    if (restartMusic) FollowWithMusic(transport, player.music, beat);
    // The first poll waits for a frame of the loaded build, whose cost a
    // rebuild is held to.
    ReloadResult rebuilt;
    if (!options.shaders.empty() && costs.frame > 0) rebuilt = ReloadShaders(folder, render, beat, costs, watch);
    if (watch.quit) break;

    ChooseScreenTarget(engine);
    const Clock::time_point frameStart = Clock::now();
    watch.waitForPasses = watch.trial || costs.frame > SlowFrameSeconds;
    if (!watch.overBound) RenderFrame(render, float(beat / BeatsPerSecond), float(beat), false);
    if (watch.quit) break;
    if (watch.trial && !SettleTrial(folder, render, rebuilt, watch, costs, beat)) continue;
    ShowFrame(engine);
    costs.frame = SecondsSince(frameStart);

    ++framesSinceTitle;
    nowMs = TickMilliseconds();
    if (nowMs - titleMs >= TitleEveryMs) {
      SetWindowTitle(engine.window, Title(transport, beat, framesSinceTitle * 1000.0 / (nowMs - titleMs),
                                          ChannelEnded(player.music)));
      titleMs = nowMs;
      framesSinceTitle = 0;
    }
  }
  ClosePlayer(player, options);
}
