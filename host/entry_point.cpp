#include "host/entry_point.h"

#include <cstdio>

#include "graph/pass_executor.h"
#include "host/command_line.h"
#include "host/engine.h"
#include "host/loading_screen.h"
#include "platform/audio.h"
#include "platform/window.h"

namespace {

constexpr char MusicFile[] = "marvolt4.mp3";

void FadeInLoader(Engine& engine) {
  const uint32_t start = TickMilliseconds();
  float alpha = 0.0f;
  while (1.0f > alpha) {
    DrawLoader(engine, alpha);
    alpha = float(TickMilliseconds() - start) * FadeRate;
  }
}

[[noreturn]] void MainLoop(Engine& engine, uint32_t playbackStart, const Options& options) {
  const double startSeconds = options.startBeat / BeatsPerSecond;
  for (;;) {
    if (PumpMessages(engine.window)) break;
    // Unsigned: a wrap of the tick counter still gives the right difference.
    const uint32_t elapsed = TickMilliseconds() - playbackStart;
    const float seconds = float(startSeconds + double(elapsed) * double(MillisecondsToSeconds) * options.speed);
    const float beats = seconds * BeatsPerSecond;
    // Past the last scene the last frame stays on screen.
    if (!RenderFrame(engine.render, seconds, beats, false)) break;
    SwapWindow(engine.window);
    if (EscapePressed(engine.window)) break;
  }
  ExitProcess(engine.window);
}

}  // namespace

int RunDemo(const Options& options) {
  InitAudio();
  SetMasterVolume(1.0f);
  Channel* music = SampleChannel(LoadSample(MusicFile));

  std::string error;
  Window* window = OpenWindow({options.width, options.height, !options.windowed}, error);
  if (!window) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    return 1;
  }
  static Engine engine;
  engine.window = window;
  ClientSize(window, engine.render.ScreenWidth, engine.render.ScreenHeight);
  // The loading screen relies on a full-window viewport, which not every
  // platform sets up with the context.
  glViewport(0, 0, engine.render.ScreenWidth, engine.render.ScreenHeight);

  CompileLoader(engine);
  FadeInLoader(engine);
  LoadEverything(engine);
  if (options.startBeat > 0) ReplayEarlierScenes(engine.render, float(options.startBeat));

  const uint32_t playbackStart = TickMilliseconds();
  // Music at any other speed would only drift away from the picture.
  if (options.speed == 1.0) PlayChannel(music, options.startBeat / BeatsPerSecond);
  AdvanceLoadingBar(engine);
  MainLoop(engine, playbackStart, options);
}
