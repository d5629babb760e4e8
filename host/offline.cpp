/*
 * Loads the engine into a headless context, then either renders one beat to a PNG or prints the
 * timeline's scene and track values at a beat. LoadHeadless makes the context, checks the size,
 * attaches the profiler when asked and hands over to LoadOffScreen, which gives the engine an
 * off-screen framebuffer before compiling and loading. RenderFrameToPng replays the earlier
 * scenes, draws its beat, reads the framebuffer back and writes it. PrintTracks makes no context
 * and only evaluates the timeline.
 */
#include "host/offline.h"

#include <cstdio>
#include <string>

#include "graph/pass_executor.h"
#include "graph/pass_profiler.h"
#include "graph/render_targets.h"
#include "host/command_line.h"
#include "host/engine.h"
#include "host/loading_screen.h"
#include "host/profile_report.h"
#include "platform/headless.h"
#include "platform/png_writer.h"

bool LoadHeadless(Engine& engine, PassProfiler& profiler, const Options& options) {
  std::string error;
  if (!CreateHeadlessContext(error)) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    return false;
  }
  // The size is checked only once a context exists, where the driver's own limits can be read.
  if (const std::string problem = RenderSizeProblem(options.width, options.height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    return false;
  }
  // Attached before anything loads, so any pass drawn from here on can be timed; the engine keeps
  // only a pointer, so the profiler must live as long as it.
  if (options.profile) {
    InitProfiler(profiler, ProductionTimeline.sceneCount);
    engine.render.profiler = &profiler;
  }
  if (const std::string problem = LoadOffScreen(engine, options.width, options.height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    return false;
  }
  return true;
}

std::string LoadOffScreen(Engine& engine, int width, int height) {
  engine.render.ScreenWidth = width;
  engine.render.ScreenHeight = height;
  engine.render.ScreenFramebuffer = CreateScreenFramebuffer(width, height);
  CompileLoader(engine);
  return LoadEverything(engine);
}

int RenderFrameToPng(const Options& options) {
  // Static, so both outlive this call and the profiler pointer held by the engine never dangles.
  static Engine engine;
  static PassProfiler profiler;
  if (!LoadHeadless(engine, profiler, options)) return 1;
  std::string error;

  const float beats = float(options.beat);
  // Earlier scenes are replayed first so the state they leave behind is in place when this beat
  // draws.
  ReplayEarlierScenes(engine.render, beats);
  if (!RenderFrame(engine.render, beats / BeatsPerSecond, beats, false)) {
    std::fprintf(stderr, "beatmarch: beat %g lies past the end of the timeline\n", double(beats));
    return 1;
  }
  const auto pixels = ReadScreen(engine.render.ScreenFramebuffer, options.width, options.height);
  if (!WritePng(options.out, pixels, options.width, options.height, error)) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    return 1;
  }
  if (options.profile && !ReportProfile(profiler, ProductionTimeline, options)) return 1;
  return 0;
}

int PrintTracks(const Options& options) {
  const Timeline& timeline = ProductionTimeline;
  // A negative scene means the beat lies past the end; otherwise it gives the scene and the beat
  // within it.
  const SceneAt at = FindScene(timeline, float(options.beat));
  if (at.scene < 0) {
    std::fprintf(stderr, "beatmarch: beat %g lies past the end of the timeline\n", options.beat);
    return 1;
  }
  TrackState state = {};
  EvaluateTracks(timeline, at.scene, at.localBeat, state);
  std::printf("scene %d local %g\n", at.scene, double(at.localBeat));
  // A track's first int indexes its name in the string table and its second counts the components
  // printed, each to 7 significant digits.
  for (int32_t i = 0; i < SceneTrackCount(timeline, at.scene); ++i) {
    const int32_t* track = SceneTrack(timeline, at.scene, i);
    std::printf("%s", StringTable[track[0]]);
    for (int32_t c = 0; c < track[1]; ++c) std::printf(" %.7g", double(state.TrackValues[i][c]));
    std::printf("\n");
  }
  return 0;
}
