#include "modes/player.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "graph/render_targets.h"
#include "modes/options.h"
#include "modes/profile_report.h"
#include "platform/audio.h"
#include "platform/window.h"

namespace {

// Names that Mesa's and Windows' CPU renderers put in GL_RENDERER.
constexpr const char* SoftwareRendererNames[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR",
                                                 "GDI Generic"};

void WarnOfSoftwareRenderer() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || !IsSoftwareRenderer(renderer)) return;
  std::fprintf(stderr,
               "beatmarch: OpenGL renders on the CPU here (%s): playback will be slow; use a smaller --size, "
               "or render frames offline with --frame\n",
               renderer);
}

// Whether the music's position moves the beats (--clock audio): not without
// music, nor at another speed, which is said once. Music that ends before
// the timeline hands the beats back to the tick counter from where it
// stopped.
bool MusicMovesClock(const Player& player, const Options& options) {
  if (!options.audioClock) return false;
  if (player.playback.music && options.speed == 1.0) return true;
  std::fprintf(stderr, "beatmarch: --clock audio: %s; beats follow the tick counter\n",
               options.speed != 1.0 ? "the music plays only at --speed 1" : "no music is playing");
  return false;
}

// The executor's hook between passes, for the player.
struct WindowWatch {
  Window* window = nullptr;
  bool quit = false;  // Escape, or the window asked to close
};

bool AnswerWindow(void* data) {
  WindowWatch& watch = *static_cast<WindowWatch*>(data);
  if (PumpMessages(watch.window) || EscapePressed(watch.window)) watch.quit = true;
  return watch.quit;
}

// The player's part of a frame: the window answered before it, and after it
// (a frame at a large size on a slow machine takes seconds, and the hook
// between passes answers it meanwhile); Escape or a close ends playing.
Turn WindowAnswered(void* data, Playback&) {
  WindowWatch& watch = *static_cast<WindowWatch*>(data);
  if (PumpMessages(watch.window)) watch.quit = true;
  return watch.quit ? Turn::End : Turn::Go;
}

Turn EscapeNotPressed(void* data, Playback&, double) {
  WindowWatch& watch = *static_cast<WindowWatch*>(data);
  return watch.quit || EscapePressed(watch.window) ? Turn::End : Turn::Go;
}

Turn NotQuit(void* data, Playback&) { return static_cast<WindowWatch*>(data)->quit ? Turn::End : Turn::Go; }

}  // namespace

bool IsSoftwareRenderer(const std::string& renderer) {
  for (const char* name : SoftwareRendererNames) {
    if (renderer.find(name) != std::string::npos) return true;
  }
  return false;
}

bool OpenPlayer(const Options& options, Player& player) {
  InitAudio();
  SetMasterVolume(1.0f);
  // A production without music plays silent, and says nothing of it.
  Sample* sample = options.music.empty() ? nullptr : LoadSample(options.music.c_str());
  // A run that cannot start lets its music go (the demo keeps it to the end).
  const auto failed = [&](Window* window, const std::string& problem) {
    FreeSample(sample);
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    CloseWindow(window);
    return false;
  };

  std::string error;
  Window* window = OpenWindow({options.width, options.height, !options.windowed}, error);
  if (!window) return failed(nullptr, error);
  static Engine engine;
  engine.window = window;
  RenderState& render = engine.render;
  render.production = options.production;
  render.timeline = options.timeline;
  ProfileWhenAsked(render, options);
  render.ScreenWidth = options.width;
  render.ScreenHeight = options.height;
  if (const std::string problem = RenderSizeProblem(*options.production, options.width, options.height); !problem.empty()) {
    return failed(window, problem);
  }
  WarnOfSoftwareRenderer();

  // A display that refused the mode switch, or a larger desktop, gives a
  // drawable of another size: the picture is then rendered at the asked size
  // and scaled into it (ChooseScreenTarget, before every frame).
  // The loading screen relies on a full-screen viewport, which not every
  // platform sets up with the context.
  glViewport(0, 0, options.width, options.height);

  Loader loader = StartLoader(engine, true);
  while (LoadOneFrame(engine, loader)) {
  }
  player.refused = engine.productionRefused;
  if (!loader.problem.empty()) return failed(window, loader.problem);
  player.sample = sample;
  player.playback.engine = &engine;
  player.playback.music = SampleChannel(sample);
  player.playback.musicMovesClock = MusicMovesClock(player, options);
  player.playback.governor = StartGovernor(options.frameRate);
  if (options.profile) player.playback.pace = &player.pace;
  return true;
}

void ClosePlayer(const Player& player, const Options& options) {
  const Engine& engine = *player.playback.engine;
  const bool reported = ReportWhenAsked(engine.render, options);
  if (player.playback.pace) {
    PrintPace(SummarizePace(player.pace, *engine.render.timeline, options.frameRate), options.frameRate, stdout);
    std::fflush(stdout);
  }
  ExitProcess(engine.window, reported ? 0 : 1);
}

int RunPlayer(const Options& options) {
  Player player;
  if (!OpenPlayer(options, player)) return player.refused ? 2 : 1;
  Playback& playback = player.playback;
  static WindowWatch watch;
  watch.window = playback.engine->window;
  RenderState& render = playback.engine->render;
  render.afterPass = AnswerWindow;
  render.afterPassData = &watch;
  FrameHooks hooks;
  hooks.data = &watch;
  hooks.beforeClock = WindowAnswered;
  hooks.afterRender = NotQuit;
  hooks.afterShow = EscapeNotPressed;
  StartPlayback(playback, options.startBeat, options.speed);
  // Past the last scene the last frame stays on screen.
  while (PlayFrame(playback, hooks)) {
  }
  ClosePlayer(player, options);
}
