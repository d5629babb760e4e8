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
//
// Prints one line per cell: its file, scene, beat, level, the level's scale
// of each side, its internal size and the crop as WxH+X+Y (from the
// picture's top left). It neither labels nor tiles, and it times nothing.
#include <CLI/CLI.hpp>

#include <algorithm>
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
  PresentScreen(engine.render, shown, width, height, width, height);
  return ReadScreen(shown, width, height);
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
  std::string size = "1280x720", folder;
  std::vector<int> scenes = {5, 12, 16};
  app.add_option("--cells", folder, "folder to write the cells into (it must exist)")->required();
  app.add_option("--size", size, "the size the picture is shown at, WxH");
  app.add_option("--scenes", scenes, "the scenes, comma-separated")->delimiter(',');
  CLI11_PARSE(app, argc, argv);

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
  return Cells(width, height, scenes, folder);
}
