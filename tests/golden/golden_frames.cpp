// Golden frames: the middle frame of every scene at 160x90, rendered as
// `beatmarch --frame` renders it, must match the reference that
// tools/golden_frames committed to within one step per 8-bit channel. Any
// change to a shader, a key or a pass that moves the picture shows here; when
// the move is meant, tools/golden_frames writes new references. The same
// holds for every production in examples/, against the references in
// golden/NAME/ that `tools/golden_frames --production examples/NAME` writes:
// they are read as `--production` reads them, so a change to the folder
// reader or to the engine's handling of a production's own graph shows too.
//
// The frames are rendered in one process, in increasing beat order, with the
// same calls as the --frame path, so the programs compile once.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "graph/pass_executor.h"
#include "data/production.h"
#include "data/production_folder.h"
#include "engine/engine.h"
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
const std::string ExamplesDir = EXAMPLES_DIR;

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

// Renders `frames` in order with the loaded `engine` and holds each to its
// reference in `dir`. A frame that differs is written beside the test as
// golden-new-PREFIX<file> for a look next to the reference; a frame that
// matches again leaves no stale one behind.
void CompareWithReferences(Engine& engine, float beatsPerSecond, const std::vector<GoldenFrame>& frames,
                           const std::string& dir, const std::string& prefix) {
  for (const GoldenFrame& frame : frames) {
    const std::string name = "scene " + std::to_string(frame.scene) + " at beat " + std::to_string(frame.beat);
    const float beats = float(frame.beat);
    ASSERT_TRUE(RenderFrame(engine.render, beats / beatsPerSecond, beats, false)) << name;
    const std::vector<uint8_t> rendered = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);

    std::string error;
    const Picture reference = ReadPng(dir + "/" + frame.file, error);
    ASSERT_EQ(error, "") << name << ": " << dir << "/" << frame.file;
    ASSERT_EQ(reference.width, Width) << name << ": " << frame.file;
    ASSERT_EQ(reference.height, Height) << name << ": " << frame.file;

    const Difference difference = Compare(reference.rgba, rendered);
    const std::string out = std::filesystem::absolute("golden-new-" + prefix + frame.file).string();
    if (difference.largest <= Tolerance) {
      std::error_code ignored;
      std::filesystem::remove(out, ignored);
      continue;
    }
    const bool written = WritePng(out, rendered, Width, Height, error);
    ADD_FAILURE() << name << ": " << difference.pixels << " of " << Width * Height << " pixels differ by more than "
                  << Tolerance << ", by up to " << difference.largest << "; reference " << dir << "/" << frame.file
                  << ", new frame " << (written ? out : "not written: " + error);
  }
}

// Whether the references name one frame in each scene of `timeline`, each
// in its scene; a failure for each that does not.
bool CoversEveryScene(const Timeline& timeline, const std::vector<GoldenFrame>& frames, const std::string& dir,
                      const std::string& rerun) {
  bool covers = int(frames.size()) == timeline.sceneCount;
  EXPECT_TRUE(covers) << dir << "/beats.txt lists " << frames.size() << " frames for " << timeline.sceneCount
                      << " scenes: run " << rerun;
  for (const GoldenFrame& frame : frames) {
    const bool inScene = FindScene(timeline, float(frame.beat)).scene == frame.scene;
    EXPECT_TRUE(inScene) << dir << ": beat " << frame.beat << " no longer lies in scene " << frame.scene << ": run "
                         << rerun;
    covers = covers && inScene;
  }
  return covers;
}

// The folders of examples/ that hold a production, by name.
std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ExamplesDir, error)) {
    if (std::filesystem::is_regular_file(entry.path() / ProductionFileName)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(GoldenFrames, MiddleOfEverySceneMatchesItsReference) {
  const std::vector<GoldenFrame> frames = ReadBeats(GoldenDir + "/beats.txt");
  ASSERT_TRUE(CoversEveryScene(ProductionTimeline, frames, GoldenDir, "tools/golden_frames"));

  Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  CompareWithReferences(engine, BeatsPerSecond, frames, GoldenDir, "");
}

TEST(GoldenFrames, MiddleOfEveryExampleSceneMatchesItsReference) {
  const std::vector<std::string> names = ExampleNames();
  ASSERT_FALSE(names.empty()) << ExamplesDir << " holds no production folder";
  for (const std::string& name : names) {
    SCOPED_TRACE("examples/" + name);
    const std::string dir = GoldenDir + "/" + name;
    const std::string rerun = "tools/golden_frames --production examples/" + name;
    // Kept until the engine is done with it: the engine renders from it.
    Production production;
    const std::string problem = ReadProductionFolder(ExamplesDir + "/" + name, production);
    EXPECT_EQ(problem, "");
    if (!problem.empty()) continue;
    const std::vector<GoldenFrame> frames = ReadBeats(dir + "/beats.txt");
    if (!CoversEveryScene(production.timeline, frames, dir, rerun)) continue;

    // An engine of its own: what one production loaded is no other's.
    auto engine = std::make_unique<Engine>();
    engine->render.production = &production;
    engine->render.timeline = &production.timeline;
    const std::string loaded = LoadOffScreen(*engine, Width, Height);
    EXPECT_EQ(loaded, "");
    if (loaded.empty()) CompareWithReferences(*engine, production.beatsPerSecond, frames, dir, name + "-");
  }
}
