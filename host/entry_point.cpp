#include "host/entry_point.h"

#include <cstdio>

#include "graph/pass_executor.h"
#include "graph/pass_profiler.h"
#include "graph/render_targets.h"
#include "host/command_line.h"
#include "host/engine.h"
#include "host/loading_screen.h"
#include "host/profile_report.h"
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

void FadeInLoader(Engine& engine) {
  const uint32_t start = TickMilliseconds();
  float alpha = 0.0f;
  while (1.0f > alpha) {
    DrawLoader(engine, alpha);
    alpha = float(TickMilliseconds() - start) * FadeRate;
  }
}

int Fail(Window* window, const std::string& problem) {
  std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
  CloseWindow(window);
  return 1;
}

void MainLoop(Engine& engine, Channel* audioClock, uint32_t playbackStart, const Options& options) {
  // The clock's last known second and when it was: the start, then every
  // position the playing music gives. The tick counter moves it on from
  // there: always without the audio clock, until the mixer has played a
  // buffer, and once the music has run out before the timeline.
  double anchorSeconds = options.startBeat / BeatsPerSecond;
  uint32_t anchorMs = playbackStart;
  for (;;) {
    if (PumpMessages(engine.window)) break;
    const uint32_t nowMs = TickMilliseconds();
    if (!ChannelEnded(audioClock)) {
      if (const double musicSeconds = ChannelSeconds(audioClock); musicSeconds >= 0) {
        anchorSeconds = musicSeconds;
        anchorMs = nowMs;
      }
    }
    // Unsigned: a wrap of the tick counter still gives the right difference.
    const uint32_t elapsed = nowMs - anchorMs;
    const double clockSeconds = anchorSeconds + double(elapsed) * double(MillisecondsToSeconds) * options.speed;
    const float seconds = float(clockSeconds);
    const float beats = seconds * BeatsPerSecond;
    ChooseScreenTarget(engine);
    // Past the last scene the last frame stays on screen.
    if (!RenderFrame(engine.render, seconds, beats, false)) break;
    ShowFrame(engine);
    if (EscapePressed(engine.window)) break;
  }
}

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
  Sample* sample = LoadSample(options.music.c_str());
  // A run that cannot start lets its music go (the demo keeps it to the end).
  const auto failed = [&](Window* window, const std::string& problem) {
    FreeSample(sample);
    Fail(window, problem);
    return false;
  };

  std::string error;
  Window* window = OpenWindow({options.width, options.height, !options.windowed}, error);
  if (!window) return failed(nullptr, error);
  static Engine engine;
  static PassProfiler profiler;
  engine.window = window;
  if (options.profile) {
    InitProfiler(profiler, ProductionTimeline.sceneCount);
    engine.render.profiler = &profiler;
  }
  RenderState& render = engine.render;
  render.ScreenWidth = options.width;
  render.ScreenHeight = options.height;
  if (const std::string problem = RenderSizeProblem(options.width, options.height); !problem.empty()) {
    return failed(window, problem);
  }
  WarnOfSoftwareRenderer();

  // A display that refused the mode switch, or a larger desktop, gives a
  // drawable of another size: the picture is then rendered at the asked size
  // and scaled into it (ChooseScreenTarget, before every frame).
  // The loading screen relies on a full-screen viewport, which not every
  // platform sets up with the context.
  glViewport(0, 0, options.width, options.height);

  CompileLoader(engine);
  FadeInLoader(engine);
  if (const std::string problem = LoadEverything(engine); !problem.empty()) return failed(window, problem);
  player = {&engine, sample, SampleChannel(sample)};
  return true;
}

Channel* AudioClock(const Player& player, const Options& options) {
  if (!options.audioClock) return nullptr;
  if (player.music && options.speed == 1.0) return player.music;
  std::fprintf(stderr, "beatmarch: --clock audio: %s; beats follow the tick counter\n",
               options.speed != 1.0 ? "the music plays only at --speed 1" : "no music is playing");
  return nullptr;
}

void ClosePlayer(const Player& player, const Options& options) {
  const RenderState& render = player.engine->render;
  const bool reported = !render.profiler || ReportProfile(*render.profiler, ProductionTimeline, options);
  ExitProcess(player.engine->window, reported ? 0 : 1);
}

int RunDemo(const Options& options) {
  Player player;
  if (!OpenPlayer(options, player)) return 1;
  Engine& engine = *player.engine;
  if (options.startBeat > 0) ReplayEarlierScenes(engine.render, float(options.startBeat));

  const uint32_t playbackStart = TickMilliseconds();
  // Music at any other speed would only drift away from the picture.
  if (options.speed == 1.0) PlayChannel(player.music, options.startBeat / BeatsPerSecond);
  AdvanceLoadingBar(engine);
  MainLoop(engine, AudioClock(player, options), playbackStart, options);
  ClosePlayer(player, options);
}
