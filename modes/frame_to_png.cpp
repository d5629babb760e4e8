#include "modes/frame_to_png.h"

#include <cstdio>
#include <string>

#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "modes/options.h"
#include "modes/profile_report.h"
#include "platform/headless.h"
#include "platform/png_writer.h"

int RenderFrameToPng(const Options& options) {
  static Engine engine;
  engine.render.production = options.production;
  engine.render.timeline = options.timeline;
  ProfileWhenAsked(engine.render, options);
  if (const std::string problem = LoadHeadless(engine, options.width, options.height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    return engine.productionRefused ? 2 : 1;
  }
  if (!RenderFrameAt(engine, options.beat)) {
    std::fprintf(stderr, "beatmarch: beat %g lies past the end of the timeline\n", double(float(options.beat)));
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
