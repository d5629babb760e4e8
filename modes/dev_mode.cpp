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

  FrameRate rate;
  for (;;) {
    if (watch.quit || PumpMessages(engine.window) || EscapePressed(engine.window)) break;
    for (const KeyPress& press : TakeKeyPresses(engine.window)) {
      ApplyKey(playback.transport, press, PlaybackMs(playback));
    }
    if (timelineFile) ReloadChangedTimeline(timeline, playback);
    const double beat = AdvancePlayback(playback);
    if (rebuilds) ReloadWatched(watch, folder, engine.render, beat);
    if (watch.quit) break;

    if (BeginWatchedFrame(watch)) RenderFrameAt(engine, beat);
    if (watch.quit) break;
    if (!SettleWatchedFrame(watch, folder, engine.render, beat)) continue;
    ShowFrame(engine);
    FrameShown(watch);

    double framesPerSecond = 0;
    if (TakeFrameRate(rate, PlaybackMs(playback), framesPerSecond)) {
      SetWindowTitle(engine.window, DevTitle(playback.transport, beat, framesPerSecond, engine.render.ScreenWidth,
                                             engine.render.ScreenHeight, ChannelEnded(playback.music)));
    }
  }
  ClosePlayer(player, options);
}
