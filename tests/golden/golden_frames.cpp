// Golden frames: the middle frame of every scene at 160x90, rendered as
// `beatmarch --frame` renders it, must match the reference that
// tools/golden_frames committed to within one step per 8-bit channel. Any
// change to a shader, a key or a pass that moves the picture shows here; when
// the move is meant, tools/golden_frames writes new references.
//
// The frames are rendered in one process, in increasing beat order, with the
// same calls as the --frame path, so the programs compile once.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "graph/pass_executor.h"
#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "platform/headless.h"
#include "platform/png_writer.h"

namespace {

constexpr int Width = 160, Height = 90;
// Rounding in a different driver build may move a channel by one step; a
// real change moves many pixels by much more.
constexpr int Tolerance = 1;
const std::string GoldenDir = GOLDEN_DIR;

struct GoldenFrame {
  int scene;
  int beat;
  std::string file;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

struct Difference {
  int pixels = 0;   // pixels with a channel beyond the tolerance
  int largest = 0;  // over every colour channel
};

// "scene beat file" lines as tools/golden_frames writes them; '#' starts a comment line.
std::vector<GoldenFrame> ReadBeats(const std::string& path) {
  std::vector<GoldenFrame> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GoldenFrame frame;
    if (fields >> frame.scene >> frame.beat >> frame.file) frames.push_back(frame);
    else ADD_FAILURE() << path << ": cannot read the line \"" << line << "\"";
  }
  return frames;
}

// Any PNG, converted to 8-bit RGBA. Empty with the cause in `error` when unreadable.
Picture ReadPng(const std::string& path, std::string& error) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = image.message;
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  Picture picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return {};
  }
  return picture;
}

// Colour channels only: the PNG keeps no alpha.
Difference Compare(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& rendered) {
  Difference difference;
  for (size_t pixel = 0; pixel + 3 < reference.size() && pixel + 3 < rendered.size(); pixel += 4) {
    int largest = 0;
    for (size_t c = 0; c < 3; ++c) largest = std::max(largest, std::abs(reference[pixel + c] - rendered[pixel + c]));
    difference.pixels += largest > Tolerance;
    difference.largest = std::max(difference.largest, largest);
  }
  return difference;
}

}  // namespace

TEST(GoldenFrames, MiddleOfEverySceneMatchesItsReference) {
  std::vector<GoldenFrame> frames = ReadBeats(GoldenDir + "/beats.txt");
  ASSERT_EQ(int(frames.size()), ProductionTimeline.sceneCount)
      << GoldenDir << "/beats.txt lists " << frames.size() << " frames for " << ProductionTimeline.sceneCount
      << " scenes: run tools/golden_frames";
  for (const GoldenFrame& frame : frames) {
    EXPECT_EQ(FindScene(ProductionTimeline, float(frame.beat)).scene, frame.scene)
        << "beat " << frame.beat << " no longer lies in scene " << frame.scene << ": run tools/golden_frames";
  }

  Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");

  for (const GoldenFrame& frame : frames) {
    const std::string name = "scene " + std::to_string(frame.scene) + " at beat " + std::to_string(frame.beat);
    const float beats = float(frame.beat);
    ASSERT_TRUE(RenderFrame(engine.render, beats / BeatsPerSecond, beats, false)) << name;
    const std::vector<uint8_t> rendered = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);

    std::string error;
    const Picture reference = ReadPng(GoldenDir + "/" + frame.file, error);
    ASSERT_EQ(error, "") << name << ": " << GoldenDir << "/" << frame.file;
    ASSERT_EQ(reference.width, Width) << name << ": " << frame.file;
    ASSERT_EQ(reference.height, Height) << name << ": " << frame.file;

    const Difference difference = Compare(reference.rgba, rendered);
    // Written beside the test for a look next to the reference; a frame that
    // matches again leaves no stale one behind.
    const std::string out = std::filesystem::absolute("golden-new-" + frame.file).string();
    if (difference.largest <= Tolerance) {
      std::error_code ignored;
      std::filesystem::remove(out, ignored);
      continue;
    }
    const bool written = WritePng(out, rendered, Width, Height, error);
    ADD_FAILURE() << name << ": " << difference.pixels << " of " << Width * Height << " pixels differ by more than "
                  << Tolerance << ", by up to " << difference.largest << "; reference " << GoldenDir << "/"
                  << frame.file << ", new frame " << (written ? out : "not written: " + error);
  }
}
