/*
 * Renders one beat headless and writes it as a PNG. The static engine gets the production and
 * timeline, loads at the full size or at the level's scaled size, and renders the beat; the pixels
 * then come from the engine's screen framebuffer, or from a framebuffer at the full size that the
 * picture is presented into. Exit codes are 2 for a refused production, 1 for any other failure, 0
 * otherwise.
 */
#include "modes/frame_to_png.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/governor.h"
#include "engine/upscale.h"
#include "graph/render_targets.h"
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
  // At a level the picture is still measured against --size; at 1 this is
  // the frame as always.
  const bool atLevel = options.level < 1;
  const int width = atLevel ? ScaledSide(options.width, options.level) : options.width;
  const int height = atLevel ? ScaledSide(options.height, options.level) : options.height;
  if (atLevel) {
    engine.render.FullWidth = options.width;
    engine.render.FullHeight = options.height;
  }
  if (const std::string problem = LoadHeadless(engine, width, height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    return engine.productionRefused ? 2 : 1;
  }
  if (!RenderFrameAt(engine, options.beat)) {
    // The beat is printed after rounding to float, the value the engine was given.
    std::fprintf(stderr, "beatmarch: beat %g lies past the end of the timeline\n", double(float(options.beat)));
    return 1;
  }
  std::string error;
  std::vector<uint8_t> pixels;
  if (!atLevel || options.levelRaw) {
    pixels = ReadScreen(engine.render.ScreenFramebuffer, width, height);
  } else {
    const GLuint shown = CreateScreenFramebuffer(options.width, options.height);
    PresentPicture(engine, shown, options.width, options.height);
    pixels = ReadScreen(shown, options.width, options.height);
  }
  // The same condition that chose the framebuffer picks the size, so the size passed to WritePng
  // matches the pixels read.
  const bool raw = !atLevel || options.levelRaw;
  if (!WritePng(options.out, pixels, raw ? width : options.width, raw ? height : options.height, error)) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    return 1;
  }
  // Even a written PNG exits 1 when the asked-for report fails.
  return ReportWhenAsked(engine.render, options) ? 0 : 1;
}
