#include "modes/frame_to_png.h"

#include <cstdio>
#include <string>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "graph/pass_executor.h"
#include "modes/options.h"
#include "modes/profile_report.h"
#include "platform/headless.h"
#include "platform/png_writer.h"

int RenderFrameToPng(const Options& options) {
  static Engine engine;
  engine.render.timeline = options.timeline;
  ProfileWhenAsked(engine.render, options);
  if (const std::string problem = LoadHeadless(engine, options.width, options.height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    return 1;
  }
  // The beat as a float first, then its second: as exports and the golden
  // frames compute them.
  const float beats = float(options.beat);
  if (!RenderFrame(engine.render, beats / BeatsPerSecond, beats, false)) {
    std::fprintf(stderr, "beatmarch: beat %g lies past the end of the timeline\n", double(beats));
    return 1;
  }
  std::string error;
  const auto pixels = ReadScreen(engine.render.ScreenFramebuffer, options.width, options.height);
  if (!WritePng(options.out, pixels, options.width, options.height, error)) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    return 1;
  }
  return ReportWhenAsked(engine.render, options) ? 0 : 1;
}
