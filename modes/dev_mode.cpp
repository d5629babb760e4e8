#include "modes/dev_mode.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/playback.h"
#include "modes/options.h"
#include "modes/player.h"
#include "modes/rebuild_guard.h"
#include "modes/shader_reload.h"
#include "modes/timeline_reload.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "studio/studio.h"

namespace {

constexpr double TitleEveryMs = 250;

// What the keys do to the transport; Shift makes a seek four beats.
const struct {
  Key key;
  void (*action)(Transport& transport, bool shift, double nowMs);
} TransportKeys[] = {
    {Key::Space, [](Transport& transport, bool, double nowMs) { TogglePause(transport, nowMs); }},
    {Key::Left, [](Transport& transport, bool shift, double nowMs) { SeekBy(transport, shift ? -4 : -1, nowMs); }},
    {Key::Right, [](Transport& transport, bool shift, double nowMs) { SeekBy(transport, shift ? 4 : 1, nowMs); }},
    {Key::PageUp, [](Transport& transport, bool, double nowMs) { PreviousScene(transport, nowMs); }},
    {Key::PageDown, [](Transport& transport, bool, double nowMs) { NextScene(transport, nowMs); }},
    {Key::Home, [](Transport& transport, bool, double nowMs) { Restart(transport, nowMs); }},
    {Key::L, [](Transport& transport, bool, double nowMs) { ToggleLoop(transport, nowMs); }},
};

void ApplyKey(Transport& transport, const KeyPress& press, double nowMs) {
  for (const auto& entry : TransportKeys) {
    if (entry.key == press.key) entry.action(transport, press.shift, nowMs);
  }
}

// The frames per second over the last quarter second or so.
struct FrameRate {
  double sinceMs = -1;
  int frames = 0;
};

// True, with the rate, once a quarter second has passed since the last.
bool TakeFrameRate(FrameRate& rate, double nowMs, double& framesPerSecond) {
  if (rate.sinceMs < 0) rate.sinceMs = nowMs;
  ++rate.frames;
  if (nowMs - rate.sinceMs < TitleEveryMs) return false;
  framesPerSecond = rate.frames * 1000.0 / (nowMs - rate.sinceMs);
  rate = {nowMs, 0};
  return true;
}

// What the studio shows of a poll of the shader folder.
void TellStudio(Studio* studio, const ReloadResult& result) {
  ShaderNews news;
  if (result.replacedCount > 0) news.rebuilt = ProgramList(result.replaced);
  for (int k = 0; k < ProgramCount; ++k) {
    if (result.replaced[k]) news.rebuiltPrograms.push_back(k);
    if (result.failed[k]) news.failedPrograms.push_back(k);
  }
  if (!news.failedPrograms.empty()) {
    news.keepsRunning =
        "the previous build keeps running in " + ProgramList(result.failed) + " until a save that compiles";
  }
  news.errors = result.errors;
  news.notes = result.refusals;
  if (news.rebuilt.empty() && news.failedPrograms.empty() && news.notes.empty()) return;
  NoteShaderReload(studio, news);
}

// The frame rendered, the studio over it when shown, then swapped.
void ShowWithStudio(Studio* studio, Playback& playback, double beat, double framesPerSecond) {
  Engine& engine = *playback.engine;
  PresentFrame(engine);
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  DrawStudio(studio, engine, playback, beat, framesPerSecond, 0, width, height);
  SwapWindow(engine.window);
}

}  // namespace

std::string DevTitle(const Transport& transport, double beat, double framesPerSecond, int width, int height,
                     bool musicEnded) {
  const SceneAt at = FindScene(*transport.timeline, float(beat));
  const int32_t scene = at.scene >= 0 ? at.scene : transport.timeline->sceneCount - 1;
  const double length = SceneEnd(*transport.timeline, scene) - SceneStart(*transport.timeline, scene);
  char text[192];
  std::snprintf(text, sizeof text, "beatmarch · scene %d · %.2f of %g · beat %.2f · %.1f fps · %dx%d%s%s%s",
                int(scene), beat - SceneStart(*transport.timeline, scene), length, beat, framesPerSecond, width,
                height, transport.playing ? "" : " · paused", transport.looping ? " · loop" : "",
                musicEnded ? " · music ended" : "");
  return text;
}

int RunDevMode(const Options& options) {
  static ShaderFolder folder;
  const bool rebuilds = !options.shaders.empty();
  if (rebuilds) {
    if (const std::string problem = OpenShaderFolder(options.shaders, folder); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: --shaders: %s\n", problem.c_str());
      return 2;
    }
  }
  Player player;
  if (!OpenPlayer(options, player)) return 1;
  Playback& playback = player.playback;
  playback.endsAfterLastBeat = false;
  Engine& engine = *playback.engine;
  static FrameWatch watch;
  WatchFrames(watch, engine.render, engine.window, rebuilds);
  static TimelineWatch timeline;
  const bool timelineFile = !options.timelineFile.empty();
  if (timelineFile) WatchTimeline(timeline, options.timelineFile);
  StartPlayback(playback, options.startBeat, options.speed);
  Studio* studio = OpenStudio(engine);

  FrameRate rate;
  double framesPerSecond = 0;
  for (;;) {
    if (watch.quit || PumpMessages(engine.window) || EscapePressed(engine.window)) break;
    for (const KeyPress& press : TakeKeyPresses(engine.window)) {
      if (press.key == Key::F1) ToggleStudio(studio);
      ApplyKey(playback.transport, press, PlaybackMs(playback));
    }
    if (timelineFile) {
      ReloadChangedTimeline(timeline, playback);
      NoteTimeline(studio, timeline.problem);
    }
    const double beat = AdvancePlayback(playback);
    if (rebuilds) TellStudio(studio, ReloadWatched(watch, folder, engine.render));
    if (watch.quit) break;

    BeforeStudioFrame(studio, engine);
    if (BeginWatchedFrame(watch)) RenderFrameAt(engine, beat);
    if (watch.quit) break;
    if (!SettleWatchedFrame(watch, folder, engine.render)) {
      NoteShaderLine(studio, watch.takenBack);
      continue;
    }
    ShowWithStudio(studio, playback, beat, framesPerSecond);
    FrameShown(watch);

    if (TakeFrameRate(rate, PlaybackMs(playback), framesPerSecond)) {
      SetWindowTitle(engine.window, DevTitle(playback.transport, beat, framesPerSecond, engine.render.ScreenWidth,
                                             engine.render.ScreenHeight, ChannelEnded(playback.music)));
    }
  }
  CloseStudio(studio, engine);
  ClosePlayer(player, options);
}
