// The production read back from its timeline file draws what the
// compiled-in tables draw, to the byte, at a beat in each world; and the
// engine does draw from the file: one edited key shows. In development mode a
// save shows in the next frame once it has settled and in the programs'
// uniforms, a save that does not read changes nothing, and a save written in
// place in two pieces is read whole, without a fault said of its first half.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/timeline_file.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "engine/scene_starts.h"
#include "graph/pass_executor.h"
#include "modes/timeline_reload.h"
#include "platform/headless.h"
#include "platform/save_settle.h"
#include "studio/timeline_edit.h"

namespace {

constexpr int Width = 32, Height = 18;

// The frame at `beat` as --frame renders it, from `timeline`.
std::vector<uint8_t> FrameOf(Engine& engine, const Timeline& timeline, float beat) {
  engine.render.timeline = &timeline;
  WorkOutSceneStarts(engine.render);
  EXPECT_TRUE(RenderFrame(engine.render, beat / BeatsPerSecond, beat, false)) << "beat " << beat;
  return ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
}

}  // namespace

TEST(TimelineFile, TheProductionReadBackDrawsTheSameFrames) {
  const std::string text = TimelineText(ProductionTimeline, BuiltInGraph());
  PackedTimeline packed;
  ASSERT_EQ(ReadTimelineText(text, "production.toml", BuiltInGraph(), packed), "");
  const Timeline fromFile = ViewOf(packed, BuiltInGraph().stringPointers.data());

  // Scene 0 greyed out: its colours come back.
  std::string edited = text;
  const std::string grey = "uniform = \"uSaturation\"\n  x = 0\n";
  edited.replace(edited.find(grey), grey.size(), "uniform = \"uSaturation\"\n  x = 1\n");
  PackedTimeline editedPacked;
  ASSERT_EQ(ReadTimelineText(edited, "edited.toml", BuiltInGraph(), editedPacked), "");
  const Timeline fromEdited = ViewOf(editedPacked, BuiltInGraph().stringPointers.data());

  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  for (float beat : {10.5f, 230.25f, 350.75f}) {
    EXPECT_EQ(FrameOf(engine, fromFile, beat), FrameOf(engine, ProductionTimeline, beat)) << "beat " << beat;
  }
  EXPECT_NE(FrameOf(engine, fromEdited, 10.5f), FrameOf(engine, ProductionTimeline, 10.5f));
  engine.render.timeline = &ProductionTimeline;
}

namespace {

void WriteText(const std::string& path, const std::string& text) {
  // Saved as editors do: a new file renamed over the old one.
  const std::string saving = path + ".saving";
  std::ofstream(saving, std::ios::binary) << text;
  std::string cause;
  ASSERT_TRUE(RenameOver(saving, path, cause)) << cause;
}

float GradeSaturation(const RenderState& render) {
  const GLuint grade = render.Programs[13];
  float value = -1;
  glGetUniformfv(grade, glGetUniformLocation(grade, "uSaturation"), &value);
  return value;
}

double FakeNow(void* data) { return *static_cast<double*>(data); }

// Development mode's playback of `engine`, its clock standing at `now`
// until the test moves it, paused at `beat`.
void StartPaused(Playback& playback, Engine& engine, double& now, double beat) {
  playback.engine = &engine;
  playback.endsAfterLastBeat = false;
  playback.fakeClock = FakeNow;
  playback.fakeClockData = &now;
  StartPlayback(playback, beat, 1);
  TogglePause(playback.transport, now);
}

// Polls on seeing a save, which is not read yet, and once it has been still
// for the settle time: whether that read it and it now plays.
bool ReloadSettled(TimelineWatch& watch, Playback& playback, double& now) {
  EXPECT_FALSE(ReloadChangedTimeline(watch, playback)) << "read before the save settled";
  now += SaveSettleMs;
  return ReloadChangedTimeline(watch, playback);
}

// The edited timeline: scene 0 in colour.
std::string Coloured(std::string text) {
  const std::string saturation = "uniform = \"uSaturation\"\n  x = 0\n";
  return text.replace(text.find(saturation), saturation.size(), "uniform = \"uSaturation\"\n  x = 1\n");
}

}  // namespace

TEST(TimelineFile, ASaveInDevelopmentModeShowsInTheNextFrameAndTheUniforms) {
  const std::string path = testing::TempDir() + "live-timeline.toml";
  const std::string text = TimelineText(ProductionTimeline, BuiltInGraph());
  WriteText(path, text);
  static Engine engine, reference;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(reference, Width, Height), "");

  double now = 1000;
  Playback playback;
  StartPaused(playback, engine, now, 10.5);
  TimelineWatch watch;
  WatchTimeline(watch, path);
  EXPECT_FALSE(ReloadChangedTimeline(watch, playback)) << "nothing saved yet";
  ASSERT_TRUE(PlayFrame(playback));
  const std::vector<uint8_t> grey = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
  EXPECT_EQ(GradeSaturation(engine.render), 0.0f);

  // Scene 0 in colour: the next frame shows it, as a fresh start with the
  // saved file shows it.
  const std::string edited = Coloured(text);
  WriteText(path, edited);
  EXPECT_TRUE(ReloadSettled(watch, playback, now));
  ASSERT_TRUE(PlayFrame(playback));
  EXPECT_EQ(GradeSaturation(engine.render), 1.0f);
  const std::vector<uint8_t> coloured = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
  PackedTimeline editedPacked;
  ASSERT_EQ(ReadTimelineText(edited, "edited.toml", BuiltInGraph(), editedPacked), "");
  const Timeline fromEdited = ViewOf(editedPacked, BuiltInGraph().stringPointers.data());
  EXPECT_NE(coloured, grey);
  EXPECT_EQ(coloured, FrameOf(reference, fromEdited, 10.5f));

  // A save that does not read: said once, and the edited timeline plays on.
  testing::internal::CaptureStderr();
  WriteText(path, "[[scene]]\nlength = 0\n");
  EXPECT_FALSE(ReloadSettled(watch, playback, now));
  WriteText(path, "[[scene]]\nlength = 0\n");
  EXPECT_FALSE(ReloadSettled(watch, playback, now));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(path + ":2:10: scene 0: length must be a number of beats above 0"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "once: " << said;
  EXPECT_FALSE(watch.problem.empty());
  ASSERT_TRUE(PlayFrame(playback));
  EXPECT_EQ(ReadScreen(engine.render.ScreenFramebuffer, Width, Height), coloured);
  std::remove(path.c_str());
}

// `cp new.toml timeline.toml` truncates the file and writes it in pieces: a
// poll between two pieces finds half a timeline, which does not read. Saved
// so, with a pause well within the settle time, the file is read once whole:
// nothing is said and the saved timeline plays.
TEST(TimelineFile, AnInPlaceSaveInTwoPiecesIsReadWholeWithoutAFault) {
  const std::string path = testing::TempDir() + "live-timeline-in-place.toml";
  const std::string text = TimelineText(ProductionTimeline, BuiltInGraph());
  WriteText(path, text);
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  double now = 1000;
  Playback playback;
  StartPaused(playback, engine, now, 10.5);
  TimelineWatch watch;
  WatchTimeline(watch, path);

  const std::string edited = Coloured(text);
  const std::string firstPiece = edited.substr(0, edited.find("[[scene]]"));
  PackedTimeline packed;
  ASSERT_NE(ReadTimelineText(firstPiece, "first-piece.toml", BuiltInGraph(), packed), "")
      << "the first piece alone must not read, or the test shows nothing";

  testing::internal::CaptureStderr();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << firstPiece;
  EXPECT_FALSE(ReloadChangedTimeline(watch, playback));
  now += SaveSettleMs / 4;
  EXPECT_FALSE(ReloadChangedTimeline(watch, playback));
  std::ofstream(path, std::ios::binary | std::ios::app) << edited.substr(firstPiece.size());
  now += SaveSettleMs / 4;
  EXPECT_FALSE(ReloadChangedTimeline(watch, playback)) << "the rest just landed";
  now += SaveSettleMs * 3 / 4;
  EXPECT_FALSE(ReloadChangedTimeline(watch, playback)) << "the rest has not been still for the settle time";
  now += SaveSettleMs / 4;
  EXPECT_TRUE(ReloadChangedTimeline(watch, playback));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(watch.problem, "");
  ASSERT_TRUE(PlayFrame(playback));
  EXPECT_EQ(GradeSaturation(engine.render), 1.0f) << "the saved timeline plays";
  std::remove(path.c_str());
}

// The studio replaces the timeline at every edit; one that leaves the first
// scene as it was skips the precalc frame, whose render-once images come
// from the first scene's values. What it draws is what a full replacement,
// precalc frame and all, draws.
TEST(TimelineFile, AnEditPastTheFirstSceneDrawsAsAFullReplacementWithoutThePrecalcFrame) {
  static Engine engine, reference;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(reference, Width, Height), "");
  const float beat = 232;
  std::vector<SceneSource> scenes = ScenesOf(ProductionTimeline);
  const SceneAt at = FindScene(ProductionTimeline, beat);
  ASSERT_GT(at.scene, 0);
  for (TrackSource& track : scenes[size_t(at.scene)].tracks) {
    if (track.name == "uOrigin" || track.name == "uAngles") continue;
    for (Curve& curve : track.components) {
      for (CurveKey& key : curve.keys) key.value += 0.25f;
    }
  }
  std::string error;
  const PackedTimeline packed = PackTimeline(scenes, *engine.render.production, error);
  ASSERT_EQ(error, "");
  const Timeline edited = ViewOf(packed, engine.render.production->stringPointers.data());

  double now = 1000;
  Playback playback;
  StartPaused(playback, engine, now, beat);
  ASSERT_TRUE(PlayFrame(playback));
  const std::vector<uint8_t> before = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
  ReplaceTimeline(playback, edited, false);
  ASSERT_TRUE(PlayFrame(playback));
  const std::vector<uint8_t> after = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);

  reference.render.timeline = &edited;
  RenderFrame(reference.render, 0.0f, 0.0f, true);
  EXPECT_NE(after, before) << "the edit shows";
  EXPECT_EQ(after, FrameOf(reference, edited, beat));
}
