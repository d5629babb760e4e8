// Playback with the real programs. After frames elsewhere on the timeline,
// the frame at a beat leaves every uniform of the programs it draws with as
// a fresh start's frame there (what --frame does) leaves it, and is the same
// to the byte. The playback driver on a fake
// clock: it plays, pauses, seeks and ends as its transport says, and every
// frame it shows is the one a fresh start shows at that beat; paused, it
// shows the frame --frame renders at --size, rendered once until a change,
// whatever the governor or the preview size say while playing. And the hook
// between passes that keeps a window answered during slow frames: it sees
// every pass, and a frame it stops draws nothing more.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/glsl_dialect.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "engine/program_variants.h"
#include "graph/pass_executor.h"
#include "platform/headless.h"

namespace {

constexpr int Width = 64, Height = 36;

// Every active uniform of every program that the scene at `beat` draws
// with (a scene's variant where it has one), by program and name, as
// floats (ints and samplers converted).
std::map<std::string, std::vector<float>> Uniforms(const RenderState& state, double beat) {
  std::map<std::string, std::vector<float>> values;
  const int32_t scene = FindScene(*state.timeline, float(beat)).scene;
  const int32_t list = state.timeline->scenePassLists[scene];
  for (int k = 0; k < ProgramCount; ++k) {
    if (!ListDrawsWith(BuiltInProduction(),list, k)) continue;
    const GLuint program = ProgramDrawn(state, scene, k);
    ForEachUniform(program, [&](const std::string& name, GLint location, GLenum type) {
      float floats[16] = {};
      GLint ints[16] = {};
      std::vector<float>& value = values["program " + std::to_string(k) + " " + name];
      if (type == GL_SAMPLER_2D || type == GL_INT) {
        glGetUniformiv(program, location, ints);
        value.assign(ints, ints + 1);
      } else {
        glGetUniformfv(program, location, floats);
        value.assign(floats, floats + 16);
      }
    });
  }
  return values;
}

// The names whose values differ, for a failure message that can be read.
std::string Differences(const std::map<std::string, std::vector<float>>& actual,
                        const std::map<std::string, std::vector<float>>& expected) {
  std::string names;
  for (const auto& [name, value] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end() || found->second != value) {
      names += name + " (" + (found == actual.end() ? "missing" : std::to_string(found->second[0])) + " for " +
               std::to_string(value[0]) + "); ";
    }
  }
  return names;
}

std::vector<uint8_t> Frame(Engine& engine, double beat) {
  RenderFrameAt(engine, beat);
  return ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
}

std::vector<uint8_t> Screen(const Engine& engine) { return ReadScreen(engine.render.ScreenFramebuffer, Width, Height); }

double MsForBeats(double beats) { return beats / BeatsPerSecond * 1000; }

// The time the driver under test reads.
double FakeNow(void* data) { return *static_cast<double*>(data); }

}  // namespace

TEST(Playback, AFrameAfterFramesElsewhereIsTheFrameOfAFreshStart) {
  static Engine scrubbed;
  ASSERT_EQ(LoadOffScreen(scrubbed, Width, Height), "");
  // Both draw with the scenes' variants from their first frames.
  FinishVariants(scrubbed.render);
  const struct {
    std::vector<double> before;  // frames the scrubbed engine draws first
    double to;
  } jumps[] = {
      {{330, 392}, 150},  // back, from another world
      {{20}, 300},        // forward, over scenes never drawn
      {{150.5}, 150},     // back within one scene
  };
  for (const auto& jump : jumps) {
    SCOPED_TRACE("jump to " + std::to_string(jump.to));
    // A newly loaded engine, as --frame starts.
    static Engine engines[3];
    Engine& fresh = engines[&jump - jumps];
    ASSERT_EQ(LoadOffScreen(fresh, Width, Height), "");
    FinishVariants(fresh.render);
    const auto expected = Frame(fresh, jump.to);
    const auto expectedUniforms = Uniforms(fresh.render, jump.to);

    for (double beat : jump.before) Frame(scrubbed, beat);
    EXPECT_EQ(Frame(scrubbed, jump.to), expected);
    EXPECT_EQ(Differences(Uniforms(scrubbed.render, jump.to), expectedUniforms), "");
  }
}

// Played on a clock whose frames come a tenth of a second apart at times and
// a sixtieth at others (eight times as fast, to cross the whole timeline),
// the first frame of every scene is the frame a fresh start draws at its
// beat: what a scene inherits does not depend on the frames before it.
TEST(Playback, AtAnyFrameRateEverySceneBeginsAsAFrameDrawnAlone) {
  static Engine played, alone;
  ASSERT_EQ(LoadOffScreen(played, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(alone, Width, Height), "");
  double now = 0;
  Playback playback;
  playback.engine = &played;
  playback.fakeClock = FakeNow;
  playback.fakeClockData = &now;
  StartPlayback(playback, 0, 8);
  int32_t lastScene = -1;
  int scenesBegun = 0;
  for (int frame = 0; PlayFrame(playback); ++frame) {
    const double beat = playback.beat;
    const int32_t scene = FindScene(ProductionTimeline, float(beat)).scene;
    if (scene != lastScene) {
      EXPECT_EQ(Screen(played), Frame(alone, beat)) << "scene " << scene << " begun at beat " << beat;
      lastScene = scene;
      ++scenesBegun;
    }
    now += frame % 8 < 6 ? 1000.0 / 60 : 100;
  }
  EXPECT_EQ(scenesBegun, ProductionTimeline.sceneCount);
}

TEST(Playback, TheHookBetweenPassesSeesEveryPassAndCanStopTheFrame) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  RenderState& render = engine.render;
  const double beat = 150;
  const std::vector<uint8_t> expected = Frame(engine, beat);

  struct Calls {
    int passes = 0;
    int stopAfter = 0;  // 0: never
  } calls;
  render.afterPass = [](void* data) {
    Calls& seen = *static_cast<Calls*>(data);
    return ++seen.passes == seen.stopAfter;
  };
  render.afterPassData = &calls;
  EXPECT_EQ(Frame(engine, beat), expected) << "a hook that lets the frame go on changes nothing";
  EXPECT_GT(calls.passes, 10) << "called after every pass drawn";

  // Stopped after the first pass, the frame leaves the screen, drawn by the
  // last pass, as it was.
  glBindFramebuffer(GL_FRAMEBUFFER, render.ScreenFramebuffer);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  calls = {0, 1};
  const std::vector<uint8_t> stopped = Frame(engine, beat);
  EXPECT_EQ(calls.passes, 1);
  int magenta = 0;
  for (size_t i = 0; i < stopped.size(); i += 4) {
    magenta += stopped[i] == 255 && stopped[i + 1] == 0 && stopped[i + 2] == 255;
  }
  EXPECT_EQ(magenta, Width * Height);
  render.afterPass = nullptr;
}

TEST(Playback, TheDriverPlaysPausesSeeksAndEndsOnItsClock) {
  static Engine engine, reference;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(reference, Width, Height), "");
  // What a fresh start shows at a beat.
  const auto freshFrame = [&](double beat) { return Frame(reference, beat); };

  double now = 5000;
  Playback playback;
  playback.engine = &engine;
  playback.fakeClock = FakeNow;
  playback.fakeClockData = &now;
  StartPlayback(playback, 100, 1);
  const struct Step {
    const char* what;
    double advanceMs;
    void (*move)(Transport& transport, double nowMs);  // before the frame, or null
    double beat;                                        // that the frame shows
  } steps[] = {
      {"the start", 0, nullptr, 100},
      {"two beats on", MsForBeats(2), nullptr, 102},
      {"paused", 0, [](Transport& t, double ms) { TogglePause(t, ms); }, 102},
      {"five seconds paused", 5000, nullptr, 102},
      {"a seek back over two scenes", 0, [](Transport& t, double ms) { SeekTo(t, 20, ms); }, 20},
      {"a seek forward, paused", 1000, [](Transport& t, double ms) { SeekTo(t, 300, ms); }, 300},
      {"playing again", 0, [](Transport& t, double ms) { TogglePause(t, ms); }, 300},
      {"half a beat on", MsForBeats(0.5), nullptr, 300.5},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now += step.advanceMs;
    if (step.move) step.move(playback.transport, now);
    ASSERT_TRUE(PlayFrame(playback));
    EXPECT_NEAR(playback.beat, step.beat, 1e-9);
    EXPECT_EQ(Screen(engine), freshFrame(step.beat));
  }

  // Past the last beat nothing more is drawn, and playback has ended; where
  // it does not end there, it pauses on the last beat.
  glBindFramebuffer(GL_FRAMEBUFFER, engine.render.ScreenFramebuffer);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<uint8_t> untouched = Screen(engine);
  now += MsForBeats(TimelineEnd(ProductionTimeline) - 300.5 + 1);
  EXPECT_FALSE(PlayFrame(playback));
  EXPECT_EQ(Screen(engine), untouched);

  playback.endsAfterLastBeat = false;
  SeekTo(playback.transport, 400, now);
  TogglePause(playback.transport, now);
  now += MsForBeats(20);
  ASSERT_TRUE(PlayFrame(playback));
  EXPECT_FALSE(playback.transport.playing);
  EXPECT_NEAR(playback.beat, TimelineEnd(ProductionTimeline), 0.01);
  EXPECT_EQ(Screen(engine), freshFrame(playback.beat));
}

// Played late enough for the governor to render smaller, then paused: the
// paused frame is the one a fresh start renders at --size, rendered once;
// the display frames after it render nothing (no pass runs) and feed the
// governor nothing, until a change. Playing again goes on at the level the
// governor had; a fixed preview size holds its level without asking it.
TEST(Playback, PausedItRendersTheFrameThatShipsOnceUntilAChange) {
  static Engine engine, reference;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(reference, Width, Height), "");
  int passes = 0;
  engine.render.afterPass = [](void* data) {
    ++*static_cast<int*>(data);
    return false;
  };
  engine.render.afterPassData = &passes;
  double now = 0;
  Playback playback;
  playback.engine = &engine;
  playback.endsAfterLastBeat = false;
  playback.fakeClock = FakeNow;
  playback.fakeClockData = &now;
  playback.governor = StartGovernor(30);
  StartPlayback(playback, 100, 1);
  const double lateMs = 200;  // six times a frame's time at 30 frames a second
  for (int frame = 0; frame < 3; ++frame, now += lateMs) ASSERT_TRUE(PlayFrame(playback));
  const int governed = playback.governor.level;
  ASSERT_GT(engine.level, 0) << "late frames render smaller";

  TogglePause(playback.transport, now);
  // One paused frame, then three that show it again; each row's change
  // makes the next frame render.
  const auto pausedFrames = [&](const char* after) {
    SCOPED_TRACE(after);
    passes = 0;
    now += lateMs;
    ASSERT_TRUE(PlayFrame(playback));
    EXPECT_TRUE(playback.rendered);
    EXPECT_GT(passes, 0);
    EXPECT_EQ(engine.level, 0);
    const std::vector<uint8_t> paused = Screen(engine);
    EXPECT_EQ(paused, Frame(reference, playback.beat)) << "the frame at --size, at beat " << playback.beat;
    for (int frame = 0; frame < 3; ++frame) {
      passes = 0;
      now += 1000;
      ASSERT_TRUE(PlayFrame(playback));
      EXPECT_FALSE(playback.rendered);
      EXPECT_EQ(passes, 0) << "shown again, frame " << frame;
      EXPECT_EQ(Screen(engine), paused);
    }
    EXPECT_EQ(playback.governor.level, governed) << "time spent paused does not feed the governor";
  };
  pausedFrames("pausing");
  const struct {
    const char* what;
    void (*change)(Playback& playback, double nowMs);
  } changes[] = {
      {"a seek", [](Playback& p, double ms) { SeekTo(p.transport, 150, ms); }},
      {"a grid step", [](Playback& p, double ms) { StepGrid(p.transport, 1, ms); }},
      {"draw again", [](Playback& p, double) { p.redraw = true; }},
      {"a preview size", [](Playback& p, double) { p.previewSize = PreviewSize::Half; }},
  };
  for (const auto& change : changes) {
    change.change(playback, now);
    pausedFrames(change.what);
  }

  // Playing again at the half size the preview holds, late frames or not;
  // governed again, from the level the governor had.
  TogglePause(playback.transport, now);
  for (int frame = 0; frame < 4; ++frame, now += lateMs) {
    ASSERT_TRUE(PlayFrame(playback));
    EXPECT_EQ(engine.level, LevelNoSmallerThan(0.5));
    EXPECT_EQ(engine.render.ScreenWidth, LevelSide(Width, LevelNoSmallerThan(0.5)));
  }
  EXPECT_EQ(playback.governor.level, governed) << "a fixed preview size is not governed";
  playback.previewSize = PreviewSize::Governed;
  ASSERT_TRUE(PlayFrame(playback));
  EXPECT_EQ(engine.level, governed);
  engine.render.afterPass = nullptr;
}
