// beatmarch_ladder: what each level of dynamic resolution shows, as the
// player shows it. For each scene asked, the frame at the scene's middle
// beat is rendered at every level of the ladder (governor.h) through the
// player's own switch (UseLevel) and frame (RenderFrameAt), then presented
// at the full size as the window is (PresentScreen), into a framebuffer
// that stands in for the window (at the full level that blit is one to
// one, the picture the passes draw into a window of the same size). A crop
// of a fifth of each side, at the presented pixels, is written per level:
// the same place for every level of a scene, where the full-size picture
// has the most edges (thin lines, which the small levels widen).
// tools/ladder_sheet labels and tiles them.
//
//   beatmarch_ladder --cells DIR [--size 1280x720] [--scenes 5,12,16]
//   beatmarch_ladder --table [--size 1280x720] [--beats 84,150,...] [--shaders DIR]
//
// --cells prints one line per cell: its file, scene, beat, level, the
// level's scale of each side, its internal size and the crop as WxH+X+Y
// (from the picture's top left). It neither labels nor tiles, and it times
// nothing.
//
// --table measures how far each level is from the full size's picture, as
// a Markdown table: for each beat and level below the full one, the level's
// own pixels against the full-size frame reduced to the level's size (an
// area-weighted box filter, 8-bit RGB), as the ratio of their mean
// brightness and their mean absolute difference (0-255, over pixels and
// channels); then the picture scaled up to --size, by the bilinear stretch
// and by the edge-adaptive upscale, against the full-size frame, as the
// mean absolute difference. After it, what the stretch and the upscale's
// own step (its sharpening; the stretch is the same in both) cost against
// the frame of the smallest level (the median of eleven timed runs, the GPU
// finished each time). --shaders reads the shader files from a
// folder (another version of them, to measure it the same way).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/governor.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "engine/resolution.h"
#include "engine/upscale.h"
#include "data/production_folder.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "modes/option_values.h"
#include "platform/headless.h"
#include "platform/png_writer.h"

namespace {

struct Crop {
  int x, y, width, height;  // from the picture's top left
};

double MiddleBeat(const Timeline& timeline, int scene) {
  return std::floor((SceneStart(timeline, scene) + SceneEnd(timeline, scene)) / 2);
}

// Rec. 709 luma of a pixel of RGBA rows, in 0..255.
double Luma(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// The crop of `crop`'s size whose pixels hold the most luma edges, on a grid
// of an eighth of its sides: where thin lines and fine detail are, which
// is what changes between levels. The first such place wins a tie.
Crop BusiestCrop(const std::vector<uint8_t>& rgba, int width, int height, Crop crop) {
  // Summed-area table of |dx| + |dy|, one row and column of zeros first.
  std::vector<double> sums(size_t(width + 1) * (height + 1), 0.0);
  auto at = [&](int x, int y) -> double& { return sums[size_t(y) * (width + 1) + x]; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double here = Luma(rgba, width, x, y);
      const double dx = x + 1 < width ? std::fabs(Luma(rgba, width, x + 1, y) - here) : 0;
      const double dy = y + 1 < height ? std::fabs(Luma(rgba, width, x, y + 1) - here) : 0;
      at(x + 1, y + 1) = dx + dy + at(x, y + 1) + at(x + 1, y) - at(x, y);
    }
  }
  const int stepX = std::max(1, crop.width / 8), stepY = std::max(1, crop.height / 8);
  double most = -1;
  for (int y = 0; y + crop.height <= height; y += stepY) {
    for (int x = 0; x + crop.width <= width; x += stepX) {
      const double edges =
          at(x + crop.width, y + crop.height) - at(x, y + crop.height) - at(x + crop.width, y) + at(x, y);
      if (edges > most) {
        most = edges;
        crop.x = x;
        crop.y = y;
      }
    }
  }
  return crop;
}

std::vector<uint8_t> CropPixels(const std::vector<uint8_t>& rgba, int width, const Crop& crop) {
  std::vector<uint8_t> cell;
  cell.reserve(size_t(crop.width) * crop.height * 4);
  for (int y = crop.y; y < crop.y + crop.height; ++y) {
    const auto row = rgba.begin() + (ptrdiff_t(y) * width + crop.x) * 4;
    cell.insert(cell.end(), row, row + ptrdiff_t(crop.width) * 4);
  }
  return cell;
}

// Renders the frame at `beat` at `level` as the player would, and returns
// it as the window would show it: presented into `shown`, a framebuffer of
// the picture's size. Empty, with the cause in `problem`, when it could not.
std::vector<uint8_t> PresentedFrame(Engine& engine, GLuint shown, int level, double beat, std::string& problem) {
  if (problem = UseLevel(engine, level); !problem.empty()) return {};
  if (!RenderFrameAt(engine, beat)) {
    char said[64];
    std::snprintf(said, sizeof said, "beat %g lies past the end of the timeline", beat);
    problem = said;
    return {};
  }
  const int width = PictureWidth(engine), height = PictureHeight(engine);
  PresentPicture(engine, shown, width, height);
  return ReadScreen(shown, width, height);
}

// A picture of 8-bit RGBA rows as RGB in doubles, reduced to `width` x
// `height` by an area-weighted box filter: each pixel the mean of the part
// of the picture it covers, partly covered pixels weighed by their share.
std::vector<double> BoxReduced(const std::vector<uint8_t>& rgba, int fromWidth, int fromHeight, int width,
                               int height) {
  // Per axis: the source pixels each destination pixel covers, with weights.
  struct Share {
    int first;
    std::vector<double> weights;
  };
  const auto shares = [](int from, int to) {
    std::vector<Share> result(static_cast<size_t>(to));
    const double span = double(from) / to;
    for (int d = 0; d < to; ++d) {
      const double begin = d * span, end = (d + 1) * span;
      Share& share = result[size_t(d)];
      share.first = int(std::floor(begin));
      for (int s = share.first; s < from && s < end; ++s) {
        share.weights.push_back((std::min(end, s + 1.0) - std::max(begin, double(s))) / span);
      }
    }
    return result;
  };
  const std::vector<Share> across = shares(fromWidth, width), down = shares(fromHeight, height);
  std::vector<double> reduced(size_t(width) * height * 3, 0.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double* out = &reduced[(size_t(y) * width + x) * 3];
      const Share& row = down[size_t(y)];
      const Share& column = across[size_t(x)];
      for (size_t j = 0; j < row.weights.size(); ++j) {
        for (size_t i = 0; i < column.weights.size(); ++i) {
          const uint8_t* p = &rgba[(size_t(row.first + int(j)) * fromWidth + size_t(column.first + int(i))) * 4];
          const double w = row.weights[j] * column.weights[i];
          for (int c = 0; c < 3; ++c) out[c] += w * p[c];
        }
      }
    }
  }
  return reduced;
}

struct Closeness {
  double brightnessRatio;  // mean of the picture over the mean of the reference
  double meanDifference;   // mean |picture - reference| over pixels and channels
};

// An RGBA picture against an RGB reference of the same size.
Closeness Compare(const std::vector<uint8_t>& rgba, const std::vector<double>& reference) {
  const size_t pixels = reference.size() / 3;
  double sum = 0, referenceSum = 0, difference = 0;
  for (size_t p = 0; p < pixels; ++p) {
    for (size_t c = 0; c < 3; ++c) {
      const double value = rgba[p * 4 + c], wanted = reference[p * 3 + c];
      sum += value;
      referenceSum += wanted;
      difference += std::fabs(value - wanted);
    }
  }
  return {referenceSum > 0 ? sum / referenceSum : 0, difference / double(pixels * 3)};
}

std::vector<double> AsDoubles(const std::vector<uint8_t>& rgba) {
  std::vector<double> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (size_t p = 0; p < rgba.size(); p += 4) rgb.insert(rgb.end(), {double(rgba[p]), double(rgba[p + 1]), double(rgba[p + 2])});
  return rgb;
}

// Milliseconds `work` takes with the GPU finished, the median of eleven runs.
template <typename Work>
double TimedMs(Work work) {
  std::vector<double> runs;
  for (int run = 0; run < 11; ++run) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    work();
    glFinish();
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

int Table(int width, int height, const std::vector<double>& beats, const std::string& shaders) {
  static Engine engine;
  static Production edited;
  if (!shaders.empty()) {
    edited = BuiltInProduction();
    if (const std::string problem = ReadShaderFiles(shaders, edited); !problem.empty()) {
      std::fprintf(stderr, "beatmarch_ladder: --shaders: %s\n", problem.c_str());
      return 2;
    }
    engine.render.production = &edited;
    engine.render.timeline = &edited.timeline;
  }
  if (const std::string problem = LoadHeadless(engine, width, height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch_ladder: %s\n", problem.c_str());
    return 1;
  }
  const GLuint shown = CreateScreenFramebuffer(width, height);
  const Production& production = *engine.render.production;
  const Timeline& timeline = *engine.render.timeline;
  std::printf("| beat (scene, world) | level | size | brightness, level / full | mean abs. difference at the level "
              "| at %dx%d, bilinear | at %dx%d, edge-adaptive |\n|---|---|---|---|---|---|---|\n",
              width, height, width, height);
  for (double beat : beats) {
    std::string problem;
    const std::vector<uint8_t> full = PresentedFrame(engine, shown, 0, beat, problem);
    if (!problem.empty()) {
      std::fprintf(stderr, "beatmarch_ladder: beat %g: %s\n", beat, problem.c_str());
      return 1;
    }
    const std::vector<double> fullRgb = AsDoubles(full);
    const int scene = FindScene(timeline, float(beat)).scene;
    const char* world = PassListName(production, timeline.scenePassLists[scene]);
    for (int level = 1; level < ResolutionLevelCount; ++level) {
      if (problem = UseLevel(engine, level); !problem.empty() || !RenderFrameAt(engine, beat)) {
        std::fprintf(stderr, "beatmarch_ladder: beat %g at level %d: %s\n", beat, level, problem.c_str());
        return 1;
      }
      const int w = engine.render.ScreenWidth, h = engine.render.ScreenHeight;
      const Closeness own = Compare(ReadScreen(engine.render.ScreenFramebuffer, w, h),
                                    BoxReduced(full, width, height, w, h));
      PresentPicture(engine, shown, width, height, Upscale::Bilinear);
      const Closeness bilinear = Compare(ReadScreen(shown, width, height), fullRgb);
      PresentPicture(engine, shown, width, height, Upscale::EdgeAdaptive);
      const Closeness edge = Compare(ReadScreen(shown, width, height), fullRgb);
      std::printf("| %g (%d, %s) | %.2f | %dx%d | %.2f | %.2f | %.2f | %.2f |\n", beat, scene, world,
                  double(ResolutionScales[level]), w, h, own.brightnessRatio, own.meanDifference,
                  bilinear.meanDifference, edge.meanDifference);
      std::fflush(stdout);
    }
  }
  // The cost: the smallest level's frame at the first beat, and each upscale
  // of it to --size.
  const int smallest = ResolutionLevelCount - 1;
  if (const std::string problem = UseLevel(engine, smallest); !problem.empty()) return 1;
  const double beat = beats.front();
  const double frameMs = TimedMs([&] { RenderFrameAt(engine, beat); });
  const double bilinearMs = TimedMs([&] { PresentPicture(engine, shown, width, height, Upscale::Bilinear); });
  const double sharpenMs = TimedMs([&] { SharpenPicture(engine); });
  std::printf("\nAt beat %g, the smallest level's frame (%dx%d) takes %.1f ms; the bilinear stretch to %dx%d "
              "%.2f ms; the edge-adaptive upscale adds its sharpening, %.2f ms, %.1f %% of the frame.\n",
              beat, engine.render.ScreenWidth, engine.render.ScreenHeight, frameMs, width, height, bilinearMs,
              sharpenMs, 100.0 * sharpenMs / frameMs);
  return 0;
}

int Cells(int width, int height, const std::vector<int>& scenes, const std::string& folder) {
  static Engine engine;
  if (const std::string problem = LoadHeadless(engine, width, height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch_ladder: %s\n", problem.c_str());
    return 1;
  }
  const GLuint shown = CreateScreenFramebuffer(width, height);
  for (int scene : scenes) {
    const double beat = MiddleBeat(*engine.render.timeline, scene);
    Crop crop = {0, 0, std::max(1, width / 5), std::max(1, height / 5)};
    for (int level = 0; level < ResolutionLevelCount; ++level) {
      std::string problem;
      const std::vector<uint8_t> picture = PresentedFrame(engine, shown, level, beat, problem);
      if (!problem.empty()) {
        std::fprintf(stderr, "beatmarch_ladder: scene %d at level %d: %s\n", scene, level, problem.c_str());
        return 1;
      }
      // The full-size picture says where to look; every level shows that place.
      if (level == 0) crop = BusiestCrop(picture, width, height, crop);
      char name[64];
      std::snprintf(name, sizeof name, "scene%02d_level%02d.png", scene, level);
      std::string error;
      if (!WritePng(folder + "/" + name, CropPixels(picture, width, crop), crop.width, crop.height, error)) {
        std::fprintf(stderr, "beatmarch_ladder: %s\n", error.c_str());
        return 1;
      }
      std::printf("%s %d %g %d %.2f %dx%d %dx%d+%d+%d\n", name, scene, beat, level, double(ResolutionScales[level]),
                  engine.render.ScreenWidth, engine.render.ScreenHeight, crop.width, crop.height, crop.x, crop.y);
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"beatmarch_ladder: every dynamic-resolution level of a scene's middle frame, presented, as cropped "
               "PNG cells (tools/ladder_sheet tiles them)"};
  std::string size = "1280x720", folder, shaders;
  std::vector<int> scenes = {5, 12, 16};
  // Two beats of each world that no test renders, then the three the
  // issue's first measurement took.
  std::vector<double> beats = {84, 150, 240, 264, 306, 345, 80, 232, 337};
  bool table = false;
  auto* cells = app.add_option("--cells", folder, "folder to write the cells into (it must exist)");
  auto* tableFlag = app.add_flag("--table", table, "print the levels' distances from the full size as a table");
  cells->excludes(tableFlag);
  app.add_option("--size", size, "the size the picture is shown at, WxH");
  app.add_option("--scenes", scenes, "--cells: the scenes, comma-separated")->delimiter(',')->needs(cells);
  app.add_option("--beats", beats, "--table: the beats, comma-separated")->delimiter(',')->needs(tableFlag);
  app.add_option("--shaders", shaders, "--table: read the shader files from this folder")->needs(tableFlag);
  CLI11_PARSE(app, argc, argv);
  if (folder.empty() && !table) {
    std::fprintf(stderr, "beatmarch_ladder: --cells DIR or --table is needed\n");
    return 2;
  }

  int width = 0, height = 0;
  if (!ParseSize(size, width, height)) {
    std::fprintf(stderr, "beatmarch_ladder: --size \"%s\" is not WxH\n", size.c_str());
    return 2;
  }
  const int sceneCount = ProductionTimeline.sceneCount;
  for (int scene : scenes) {
    if (scene < 0 || scene >= sceneCount) {
      std::fprintf(stderr, "beatmarch_ladder: there is no scene %d: the timeline has scenes 0 to %d\n", scene,
                   sceneCount - 1);
      return 2;
    }
  }
  if (table) {
    for (double beat : beats) {
      if (beat < 0 || beat >= TimelineEnd(ProductionTimeline)) {
        std::fprintf(stderr, "beatmarch_ladder: beat %g lies outside the timeline\n", beat);
        return 2;
      }
    }
    return Table(width, height, beats, shaders);
  }
  return Cells(width, height, scenes, folder);
}
