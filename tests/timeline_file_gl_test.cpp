// The production read back from its timeline file draws what the
// compiled-in tables draw, to the byte, at a beat in each world; and the
// engine does draw from the file: one edited key shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/production.h"
#include "data/timeline_file.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/replay.h"
#include "graph/pass_executor.h"
#include "platform/headless.h"

namespace {

constexpr int Width = 32, Height = 18;

// The frame at `beat` as --frame renders it, from `timeline`.
std::vector<uint8_t> FrameOf(Engine& engine, const Timeline& timeline, float beat) {
  engine.render.timeline = &timeline;
  RestoreLoadedState(engine.render);
  ReplayEarlierScenes(engine.render, beat);
  EXPECT_TRUE(RenderFrame(engine.render, beat / BeatsPerSecond, beat, false)) << "beat " << beat;
  return ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
}

}  // namespace

TEST(TimelineFile, TheProductionReadBackDrawsTheSameFrames) {
  const std::string text = TimelineText(ProductionTimeline);
  PackedTimeline packed;
  ASSERT_EQ(ReadTimelineText(text, "production.toml", packed), "");
  const Timeline fromFile = ViewOf(packed);

  // Scene 0 greyed out: its colours come back.
  std::string edited = text;
  const std::string grey = "uniform = \"uSaturation\"\n  x = 0\n";
  edited.replace(edited.find(grey), grey.size(), "uniform = \"uSaturation\"\n  x = 1\n");
  PackedTimeline editedPacked;
  ASSERT_EQ(ReadTimelineText(edited, "edited.toml", editedPacked), "");
  const Timeline fromEdited = ViewOf(editedPacked);

  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  for (float beat : {10.5f, 230.25f, 350.75f}) {
    EXPECT_EQ(FrameOf(engine, fromFile, beat), FrameOf(engine, ProductionTimeline, beat)) << "beat " << beat;
  }
  EXPECT_NE(FrameOf(engine, fromEdited, 10.5f), FrameOf(engine, ProductionTimeline, 10.5f));
  engine.render.timeline = &ProductionTimeline;
}
