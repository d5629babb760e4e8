#include "modes/dev_mode.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/engine.h"
#include "engine/playback.h"
#include "modes/options.h"
#include "modes/player.h"
#include "modes/rebuild_guard.h"
#include "modes/shader_reload.h"
#include "modes/production_reload.h"
#include "modes/timeline_reload.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "studio/studio.h"

namespace {

constexpr double TitleEveryMs = 250;
// Paused, the picture shown again about 60 times a second: enough for the
// overlay to answer the mouse, where a display without vertical sync would
// otherwise show it as fast as a core can.
constexpr int ShownAgainEveryMs = 16;

// What the keys do to the transport: Left and Right step on the grid, by
// bars with Shift; Page Up and Page Down step by bars, by scenes with Shift.
const struct {
  Key key;
  void (*action)(Transport& transport, bool shift, double nowMs);
} TransportKeys[] = {
    {Key::Space, [](Transport& transport, bool, double nowMs) { TogglePause(transport, nowMs); }},
    {Key::Left,
     [](Transport& transport, bool shift, double nowMs) {
       shift ? StepBars(transport, -1, nowMs) : StepGrid(transport, -1, nowMs);
     }},
    {Key::Right,
     [](Transport& transport, bool shift, double nowMs) {
       shift ? StepBars(transport, 1, nowMs) : StepGrid(transport, 1, nowMs);
     }},
    {Key::PageUp,
     [](Transport& transport, bool shift, double nowMs) {
       shift ? PreviousScene(transport, nowMs) : StepBars(transport, -1, nowMs);
     }},
    {Key::PageDown,
     [](Transport& transport, bool shift, double nowMs) {
       shift ? NextScene(transport, nowMs) : StepBars(transport, 1, nowMs);
     }},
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
void TellStudio(Studio* studio, const Production& production, const ReloadResult& result) {
  ShaderNews news;
  if (result.replacedCount > 0) news.rebuilt = ProgramList(production, result.replaced);
  for (int k = 0; k < ProgramCountOf(production); ++k) {
    if (result.replaced[k]) news.rebuiltPrograms.push_back(k);
    if (result.failed[k]) news.failedPrograms.push_back(k);
  }
  if (!news.failedPrograms.empty()) {
    news.keepsRunning =
        "the previous build keeps running in " + ProgramList(production, result.failed) + " until a save that compiles";
  }
  news.errors = result.errors;
  news.notes = result.refusals;
  if (news.rebuilt.empty() && news.failedPrograms.empty() && news.notes.empty()) return;
  NoteShaderReload(studio, news);
}

// What development mode keeps from frame to frame, and its part of each
// frame (see FrameHooks).
struct DevSession {
  ShaderFolder* folder = nullptr;
  bool rebuilds = false;  // --shaders: the folder is watched
  FrameWatch* watch = nullptr;
  TimelineWatch* timeline = nullptr;  // null without --timeline, or with --production
  ProductionWatch* production = nullptr;  // null without --production
  TimelineWatch* saved = nullptr;  // where a new file the studio saved is watched
  Studio* studio = nullptr;
  bool toldKept = false;  // the studio said its edits keep a change on disk out
  FrameRate rate;
  double framesPerSecond = 0;
};

bool IsNavigationKey(Key key) {
  return key == Key::Left || key == Key::Right || key == Key::Up || key == Key::Down || key == Key::PageUp ||
         key == Key::PageDown;
}

// The studio's part between frames: an edit plays from the next frame, its
// save is not read back, and while it holds edits not yet saved a change of
// the files on disk waits (it says so once) rather than replace them.
void FollowStudio(DevSession& dev, Playback& playback) {
  bool firstSceneChanged = true;
  if (const Timeline* edited = TakeStudioTimeline(dev.studio, firstSceneChanged)) {
    ReplaceTimeline(playback, *edited, firstSceneChanged);
  }
  const std::string saved = TakeStudioSave(dev.studio);
  if (saved.empty()) return;
  if (dev.production) {
    TakeOwnSave(*dev.production, saved);
  } else if (dev.timeline && dev.timeline->path == saved) {
    TakeOwnSave(*dev.timeline);
  } else {
    // A new file, saved from the built-in timeline: watched from now on.
    WatchTimeline(*dev.saved, saved);
    dev.timeline = dev.saved;
  }
}

void FollowFiles(DevSession& dev, Playback& playback) {
  const bool holding = StudioHoldsEdits(dev.studio);
  const bool changed = holding && (dev.timeline ? TimelineChangedOnDisk(*dev.timeline)
                                                : dev.production && ProductionChangedOnDisk(*dev.production));
  if (holding) {
    if (changed && !dev.toldKept) NoteTimelineKept(dev.studio);
    dev.toldKept = dev.toldKept || changed;
    return;
  }
  dev.toldKept = false;
  if (dev.timeline) {
    if (ReloadChangedTimeline(*dev.timeline, playback)) NoteTimelineReplaced(dev.studio);
    NoteTimeline(dev.studio, dev.timeline->problem);
  }
  if (dev.production) {
    if (ReloadChangedProduction(*dev.production, playback)) NoteTimelineReplaced(dev.studio);
    NoteTimeline(dev.studio, dev.production->problem);
  }
}

// The window, the keys and the timeline file, before the clock.
Turn TakeInput(void* data, Playback& playback) {
  DevSession& dev = *static_cast<DevSession*>(data);
  Window* window = playback.engine->window;
  if (dev.watch->quit || PumpMessages(window) || EscapePressed(window)) return Turn::End;
  // The tracker view, while it has the keyboard, moves its cursor with the
  // arrows and Page keys: the playhead follows it there, not here.
  const bool trackerKeys = StudioTakesNavigation(dev.studio);
  for (const KeyPress& press : TakeKeyPresses(window)) {
    if (press.key == Key::F1) ToggleStudio(dev.studio);
    if (trackerKeys && IsNavigationKey(press.key)) continue;
    // Ctrl with a key is the studio's (Ctrl+S saves, Ctrl+Z undoes).
    if (press.control && StudioShown(dev.studio)) continue;
    ApplyKey(playback.transport, press, PlaybackMs(playback));
  }
  FollowStudio(dev, playback);
  FollowFiles(dev, playback);
  return Turn::Go;
}

// Saved shaders rebuilt between the clock and the frame, which a rebuild
// on trial past its bound does not draw.
Turn ReloadShaders(void* data, Playback& playback, double) {
  DevSession& dev = *static_cast<DevSession*>(data);
  Engine& engine = *playback.engine;
  if (dev.rebuilds) {
    const ReloadResult result = ReloadWatched(*dev.watch, *dev.folder, engine.render);
    if (result.replacedCount > 0) playback.redraw = true;
    TellStudio(dev.studio, *engine.render.production, result);
  }
  if (dev.watch->quit) return Turn::End;
  BeforeStudioFrame(dev.studio, engine);
  return BeginWatchedFrame(*dev.watch) ? Turn::Go : Turn::Skip;
}

// A rebuild on trial kept, or taken back: then its frame is not shown.
Turn SettleRebuild(void* data, Playback& playback) {
  DevSession& dev = *static_cast<DevSession*>(data);
  if (dev.watch->quit) return Turn::End;
  if (SettleWatchedFrame(*dev.watch, *dev.folder, playback.engine->render)) return Turn::Go;
  NoteShaderLine(dev.studio, dev.watch->takenBack);
  return Turn::Skip;
}

void DrawOverPicture(void* data, Playback& playback, double beat) {
  DevSession& dev = *static_cast<DevSession*>(data);
  Engine& engine = *playback.engine;
  int width = 0, height = 0;
  ClientSize(engine.window, width, height);
  DrawStudio(dev.studio, engine, playback, beat, dev.framesPerSecond, 0, width, height);
}

// The frame's cost noted for the rebuild guard (a picture shown again costs
// nothing of the build's), the title now and then; a picture shown again
// waits a little, as nothing else would hold those frames back.
Turn AfterShow(void* data, Playback& playback, double beat) {
  DevSession& dev = *static_cast<DevSession*>(data);
  if (playback.rendered) {
    FrameShown(*dev.watch);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ShownAgainEveryMs));
  }
  if (TakeFrameRate(dev.rate, PlaybackMs(playback), dev.framesPerSecond)) {
    const Engine& engine = *playback.engine;
    SetWindowTitle(engine.window, DevTitle(playback.transport, beat, dev.framesPerSecond, engine.render.ScreenWidth,
                                           engine.render.ScreenHeight, ChannelEnded(playback.music)));
  }
  return Turn::Go;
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
  if (!options.shaders.empty() && !options.productionDir.empty()) {
    std::fprintf(stderr, "beatmarch: --shaders: with --production, development mode watches the production's own "
                         "shader files; leave --shaders out\n");
    return 2;
  }
  const bool rebuilds = !options.shaders.empty();
  if (rebuilds) {
    if (const std::string problem = OpenShaderFolder(options.shaders, *options.production, folder); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: --shaders: %s\n", problem.c_str());
      return 2;
    }
  }
  Player player;
  if (!OpenPlayer(options, player)) return player.refused ? 2 : 1;
  Playback& playback = player.playback;
  playback.endsAfterLastBeat = false;
  Engine& engine = *playback.engine;
  static FrameWatch watch;
  WatchFrames(watch, engine.render, engine.window, rebuilds);
  static TimelineWatch timeline;
  static DevSession dev;
  dev.folder = &folder;
  dev.rebuilds = rebuilds;
  dev.watch = &watch;
  static ProductionWatch production;
  if (!options.productionDir.empty()) {
    WatchProduction(production, *options.production, options.timelineFile);
    dev.production = &production;
  } else if (!options.timelineFile.empty()) {
    WatchTimeline(timeline, options.timelineFile);
    dev.timeline = &timeline;
  }
  StartPlayback(playback, options.startBeat, options.speed);
  dev.studio = OpenStudio(engine);
  static TimelineWatch savedTimeline;
  dev.saved = &savedTimeline;
  if (dev.production) {
    SetStudioTimelineFile(dev.studio, PlayedTimelineFile(production, *options.production));
  } else {
    SetStudioTimelineFile(dev.studio, options.timelineFile);
  }

  FrameHooks hooks;
  hooks.data = &dev;
  hooks.beforeClock = TakeInput;
  hooks.beforeRender = ReloadShaders;
  hooks.afterRender = SettleRebuild;
  hooks.overPicture = DrawOverPicture;
  hooks.afterShow = AfterShow;
  while (PlayFrame(playback, hooks)) {
  }
  CloseStudio(dev.studio, engine);
  ClosePlayer(player, options);
}
