// The whole timeline through the real programs and the engine's frame call,
// at a tiny size: the first, middle and last frame (at 60 frames a second)
// of every scene render without a GL error, in order and again backwards,
// and a frame drawn again after all the others is the same to the byte: a
// frame depends on its beat alone. Past the end nothing is drawn.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "platform/headless.h"

namespace {

constexpr int Width = 64, Height = 36;
constexpr int FramesPerSecond = 60;

// The beat of frame k at 60 frames a second, as an export computes it.
double BeatOfFrame(int frame) { return double(float(double(frame) / FramesPerSecond) * BeatsPerSecond); }

// Each scene's first, middle and last frame at 60 frames a second.
std::vector<double> SceneFrameBeats(const Timeline& timeline) {
  std::vector<double> beats;
  int frame = 0;
  for (int32_t scene = 0; scene < timeline.sceneCount; ++scene) {
    while (BeatOfFrame(frame) < SceneStart(timeline, scene)) ++frame;
    const int first = frame;
    while (BeatOfFrame(frame + 1) < SceneEnd(timeline, scene)) ++frame;
    beats.insert(beats.end(), {BeatOfFrame(first), BeatOfFrame((first + frame) / 2), BeatOfFrame(frame)});
    ++frame;
  }
  return beats;
}

std::string Where(double beat) {
  return "beat " + std::to_string(beat) + ", scene " + std::to_string(FindScene(ProductionTimeline, float(beat)).scene);
}

}  // namespace

TEST(TimelineSoak, EverySceneRendersCleanlyAndEachFrameDependsOnItsBeatAlone) {
  Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "loading";

  const std::vector<double> beats = SceneFrameBeats(ProductionTimeline);
  ASSERT_EQ(beats.size(), size_t(3 * ProductionTimeline.sceneCount));
  std::map<double, std::vector<uint8_t>> pictures;
  for (double beat : beats) {
    ASSERT_TRUE(PlayFrameAt(engine, beat)) << "playback ended early: " << Where(beat);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Where(beat);
    pictures[beat] = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
  }
  for (auto at = beats.rbegin(); at != beats.rend(); ++at) {
    ASSERT_TRUE(PlayFrameAt(engine, *at)) << Where(*at);
    EXPECT_EQ(ReadScreen(engine.render.ScreenFramebuffer, Width, Height), pictures[*at])
        << Where(*at) << ": drawn after the later frames, it differs";
  }

  const std::vector<uint8_t> lastPicture = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
  const double end = TimelineEnd(ProductionTimeline);
  EXPECT_FALSE(PlayFrameAt(engine, end)) << "a frame at the end rendered";
  EXPECT_EQ(ReadScreen(engine.render.ScreenFramebuffer, Width, Height), lastPicture)
      << "a frame past the end drew into the screen";
}
