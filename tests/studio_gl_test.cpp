// The studio never touches the picture: frames rendered while it is shown,
// its texture preview drawn and its profiler timing the passes, are the
// frames development mode renders without it, byte for byte, and so is the
// frame after it is hidden; its panels cover the window only where they
// are, and hidden it draws nothing. The texture preview shows the channel
// asked for, reads a texel as it is, and leaves every binding as it found
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "graph/pass_executor.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "platform/headless.h"
#include "studio/studio.h"
#include "studio/target_preview.h"
#include "studio/timeline_edit.h"
#include "data/timeline_file.h"

namespace {

constexpr int Width = 64, Height = 36;                 // the picture
constexpr int WindowWidth = 640, WindowHeight = 360;  // where the overlay draws, the picture scaled into it

std::vector<uint8_t> Frame(Engine& engine, double beat) {
  RenderFrame(engine.render, float(beat / BeatsPerSecond), float(beat), false);
  return ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
}

double FakeNow(void* data) { return *static_cast<double*>(data); }

// The pixels of `pixels` (a window, top row first) inside a rectangle.
std::vector<uint8_t> Region(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> region;
  for (int y = y0; y < y1; ++y) {
    const auto row = pixels.begin() + 4 * y * WindowWidth;
    region.insert(region.end(), row + 4 * x0, row + 4 * x1);
  }
  return region;
}

// What the executor and the presentation rely on: every unit's texture and
// sampler, the active unit, the program, the framebuffers, the viewport.
struct Bindings {
  GLint units[MaxPassInputs + 1] = {};
  GLint samplers[MaxPassInputs + 1] = {};
  GLint active = 0, program = 0, drawFramebuffer = 0, readFramebuffer = 0;
  GLint viewport[4] = {};
  bool operator==(const Bindings& other) const {
    return std::equal(std::begin(units), std::end(units), std::begin(other.units)) &&
           std::equal(std::begin(samplers), std::end(samplers), std::begin(other.samplers)) &&
           active == other.active && program == other.program && drawFramebuffer == other.drawFramebuffer &&
           readFramebuffer == other.readFramebuffer &&
           std::equal(std::begin(viewport), std::end(viewport), std::begin(other.viewport));
  }
};

Bindings CurrentBindings() {
  Bindings bindings;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &bindings.active);
  for (int unit = 0; unit <= MaxPassInputs; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bindings.units[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &bindings.samplers[unit]);
  }
  glActiveTexture(GLenum(bindings.active));
  glGetIntegerv(GL_CURRENT_PROGRAM, &bindings.program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bindings.drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bindings.readFramebuffer);
  glGetIntegerv(GL_VIEWPORT, bindings.viewport);
  return bindings;
}

std::vector<float> TextureFloats(GLuint texture, int width, int height) {
  std::vector<float> floats(size_t(4 * width * height));
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, floats.data());
  return floats;
}

}  // namespace

TEST(Studio, ShownOrHiddenItLeavesEveryFrameAsDevelopmentModeWithoutIt) {
  static Engine plain, studied;
  ASSERT_EQ(LoadOffScreen(plain, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(studied, Width, Height), "");
  Studio* studio = OpenStudio(studied);
  ASSERT_NE(studio, nullptr);
  ASSERT_TRUE(StudioShown(studio)) << "it starts shown";

  double now = 0;
  Playback playback;
  playback.engine = &studied;
  playback.fakeClock = FakeNow;
  playback.fakeClockData = &now;
  const GLuint window = CreateScreenFramebuffer(WindowWidth, WindowHeight);
  // The picture scaled into the window, as PresentFrame does, and the
  // overlay over it.
  const auto present = [&](double beat) {
    PresentScreen(studied.render, window, WindowWidth, WindowHeight, PictureWidth(studied), PictureHeight(studied));
    const std::vector<uint8_t> picture = ReadScreen(window, WindowWidth, WindowHeight);
    DrawStudio(studio, studied, playback, beat, 30, window, WindowWidth, WindowHeight);
    return std::make_pair(picture, ReadScreen(window, WindowWidth, WindowHeight));
  };

  // Shown: every tab once, the Targets tab on textures of every kind (the
  // G-buffer's, a blur partner, a render-once image, one that holds no
  // pixel at this size), each for two frames, as a tab comes forward at the
  // next.
  const int textures[] = {3, 5, 9, 1, 17};
  double beat = 150;
  for (int texture : textures) {
    SCOPED_TRACE("texture " + std::to_string(texture));
    ViewTexture(studio, texture);
    for (int frame = 0; frame < 2; ++frame, beat += 0.25) {
      BeforeStudioFrame(studio, studied);
      ASSERT_EQ(Frame(studied, beat), Frame(plain, beat)) << "beat " << beat;
      const auto [picture, shown] = present(beat);
      // The picture's top left is no panel's; the side panel and the strip
      // cover theirs.
      EXPECT_EQ(Region(shown, 0, 0, WindowWidth / 2, WindowHeight / 2),
                Region(picture, 0, 0, WindowWidth / 2, WindowHeight / 2));
      EXPECT_NE(Region(shown, WindowWidth - 200, 40, WindowWidth, 200),
                Region(picture, WindowWidth - 200, 40, WindowWidth, 200));
      EXPECT_NE(Region(shown, 0, WindowHeight - 20, WindowWidth / 2, WindowHeight),
                Region(picture, 0, WindowHeight - 20, WindowWidth / 2, WindowHeight));
    }
  }
  EXPECT_NE(studied.render.profiler, nullptr) << "shown, it times the passes";

  // Hidden: the frames go on as without it, nothing is drawn over them, and
  // nothing is timed.
  ToggleStudio(studio);
  for (int frame = 0; frame < 2; ++frame, beat += 0.25) {
    BeforeStudioFrame(studio, studied);
    EXPECT_EQ(studied.render.profiler, nullptr);
    ASSERT_EQ(Frame(studied, beat), Frame(plain, beat)) << "beat " << beat;
    const auto [picture, shown] = present(beat);
    EXPECT_EQ(shown, picture);
  }
  CloseStudio(studio, studied);
  glDeleteFramebuffers(1, &window);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TargetPreview, ShowsTheChannelAskedForReadsTexelsAsTheyAreAndPutsEveryBindingBack) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  RenderState& render = engine.render;
  Frame(engine, 150);
  const GLuint colour = render.Textures[3];  // the G-buffer's first: alpha is the hit distance
  const std::vector<float> texels = TextureFloats(colour, Width, Height);  // left bound
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  const Bindings before = CurrentBindings();

  // Drawn at the texture's own size, nearest: each preview pixel is its
  // texel's channel times the exposure's gain, clamped.
  TargetPreview preview;
  const struct {
    PreviewChannel channel;
    int component;  // -1: the colour
    float exposure;
  } cases[] = {{PreviewChannel::Red, 0, 1}, {PreviewChannel::Alpha, 3, -4}, {PreviewChannel::Rgb, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("channel " + std::to_string(int(c.channel)));
    const GLuint shown = DrawPreview(preview, colour, Width, Height, c.channel, c.exposure, false);
    ASSERT_NE(shown, 0u);
    EXPECT_TRUE(CurrentBindings() == before) << "a binding changed";
    std::vector<uint8_t> pixels(size_t(4 * Width * Height));
    glBindTexture(GL_TEXTURE_2D, shown);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(before.units[before.active - GL_TEXTURE0]));
    int wrong = 0;
    for (int i = 0; i < Width * Height; ++i) {
      for (int k = 0; k < 3; ++k) {
        const float value = texels[size_t(4 * i + (c.component < 0 ? k : c.component))] * std::exp2(c.exposure);
        wrong += std::abs(int(pixels[size_t(4 * i + k)]) - int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255))) > 1;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  const struct {
    int x, y;
  } spots[] = {{0, 0}, {5, 7}, {Width - 1, Height - 1}};
  for (const auto& spot : spots) {
    float read[4] = {};
    ASSERT_TRUE(ReadTexel(preview, colour, spot.x, spot.y, read));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(read[k], texels[size_t(4 * (spot.y * Width + spot.x) + k)]) << spot.x << "," << spot.y;
    }
  }
  EXPECT_TRUE(CurrentBindings() == before) << "a binding changed";
  GLint filterAfter = 0;
  glBindTexture(GL_TEXTURE_2D, colour);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filterAfter);
  glBindTexture(GL_TEXTURE_2D, GLuint(before.units[before.active - GL_TEXTURE0]));
  EXPECT_EQ(filterAfter, filter) << "the demo's texture keeps its filter";
  FreePreview(preview);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// A studio without a window, driven through its input queue one frame at a
// time, over the picture of a playback that stands still.
struct DrivenStudio {
  Engine* engine = nullptr;
  Studio* studio = nullptr;
  Playback playback;
  double now = 0;
  GLuint window = 0;
  double beat = 0;

  void Frame() {
    BeforeStudioFrame(studio, *engine);
    DrawStudio(studio, *engine, playback, beat, 30, window, WindowWidth, WindowHeight);
  }
  void Send(OverlayInput input) {
    QueueStudioInput(studio, input);
    Frame();
  }
  void MoveTo(float x, float y) { Send({OverlayInputKind::MouseMove, x, y}); }
  void Button(bool down) { Send({down ? OverlayInputKind::MouseDown : OverlayInputKind::MouseUp}); }
  void Press(Key key, bool control, bool shift) {
    OverlayInput input{OverlayInputKind::KeyDown};
    input.key = key;
    input.control = control;
    input.shift = shift;
    QueueStudioInput(studio, input);
    input.kind = OverlayInputKind::KeyUp;
    QueueStudioInput(studio, input);
    Frame();
    Frame();  // let go, so that the next press is one
  }
};

// The first scene whose first track's first component has keys 0, 1 and 2
// at least half a beat apart: key 1 can move a quarter beat either way.
int SceneWithRoomyKey(const std::vector<SceneSource>& scenes) {
  for (size_t s = 0; s < scenes.size(); ++s) {
    if (scenes[s].tracks.empty()) continue;
    const std::vector<CurveKey>& keys = scenes[s].tracks[0].components[0].keys;
    if (keys.size() >= 3 && keys[1].time - keys[0].time > 0.5f && keys[2].time - keys[1].time > 0.5f &&
        keys[0].m0 != StepMarker) {
      return int(s);
    }
  }
  return -1;
}

float ValueAt(const Timeline& timeline, int scene, float localBeat) {
  const KeyCurveRef curve = TrackCurve(SceneTrack(timeline, scene, 0), 0);
  return EvaluateCurve(timeline.keyPool, curve.offset, curve.count, localBeat);
}

}  // namespace

// A maker's edit done with the mouse and the keys alone: a key dragged a
// quarter beat along, which the next frame plays, undone and redone.
TEST(Studio, AKeyDraggedAQuarterBeatPlaysAndUndoes) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  DrivenStudio driven;
  driven.engine = &engine;
  driven.studio = OpenStudio(engine);
  ASSERT_NE(driven.studio, nullptr);
  driven.playback.engine = &engine;
  driven.playback.fakeClock = FakeNow;
  driven.playback.fakeClockData = &driven.now;
  driven.window = CreateScreenFramebuffer(WindowWidth, WindowHeight);

  const Timeline& built = *engine.render.timeline;
  const std::vector<SceneSource> scenes = ScenesOf(built);
  const int scene = SceneWithRoomyKey(scenes);
  ASSERT_GE(scene, 0) << "no scene to drag a key in";
  const std::vector<CurveKey> keys = scenes[size_t(scene)].tracks[0].components[0].keys;
  driven.beat = SceneStart(built, scene) + keys[1].time;
  driven.playback.transport = StartTransport(built, BeatsPerSecond, driven.beat, 1, 0);
  TogglePause(driven.playback.transport, 0);
  SelectStudioTab(driven.studio, "Tracks");
  driven.Frame();
  driven.Frame();

  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(StudioKeyOnScreen(driven.studio, scene, 0, 0, 1, x1, y1));
  ASSERT_TRUE(StudioKeyOnScreen(driven.studio, scene, 0, 0, 2, x2, y2));
  float pixelsPerBeat = (x2 - x1) / (keys[2].time - keys[1].time);
  // Zoomed in around the key (Ctrl and the wheel) until a quarter beat is
  // a good stretch to drag.
  driven.MoveTo(x1, y1);
  for (int notch = 0; notch < 20 && pixelsPerBeat * 0.25f < 16; ++notch) {
    OverlayInput wheel{OverlayInputKind::Wheel, 0, 1};
    wheel.control = true;
    driven.Send(wheel);
    pixelsPerBeat *= 1.25f;
  }
  driven.Frame();
  ASSERT_TRUE(StudioKeyOnScreen(driven.studio, scene, 0, 0, 1, x1, y1));

  bool firstSceneChanged = false;
  driven.MoveTo(x1, y1);
  driven.Button(true);
  driven.MoveTo(x1 + 0.25f * pixelsPerBeat + 1, y1);
  driven.Button(false);
  const Timeline* moved = TakeStudioTimeline(driven.studio, firstSceneChanged);
  ASSERT_NE(moved, nullptr) << "the edit is handed to playback";
  const std::vector<SceneSource> after = ScenesOf(*moved);
  const std::vector<CurveKey>& movedKeys = after[size_t(scene)].tracks[0].components[0].keys;
  ASSERT_EQ(movedKeys.size(), keys.size());
  EXPECT_EQ(movedKeys[1].time, keys[1].time + 0.25f) << "snapped to the quarter-beat grid";
  EXPECT_EQ(movedKeys[1].value, keys[1].value) << "a sideways drag keeps the value";
  EXPECT_EQ(movedKeys[0].time, keys[0].time);
  EXPECT_EQ(movedKeys[2].time, keys[2].time);
  // What plays: the key's value now at its new beat.
  EXPECT_EQ(ValueAt(*moved, scene, keys[1].time + 0.25f), keys[1].value);
  const float before = ValueAt(built, scene, keys[1].time + 0.125f);

  driven.Press(Key::Z, true, false);
  const Timeline* undone = TakeStudioTimeline(driven.studio, firstSceneChanged);
  ASSERT_NE(undone, nullptr);
  EXPECT_EQ(ValueAt(*undone, scene, keys[1].time + 0.125f), before);
  EXPECT_EQ(std::vector<float>(undone->keyPool, undone->keyPool + undone->keyPoolSize),
            std::vector<float>(built.keyPool, built.keyPool + built.keyPoolSize))
      << "undone, the timeline is the one before the drag";

  driven.Press(Key::Z, true, true);
  const Timeline* redone = TakeStudioTimeline(driven.studio, firstSceneChanged);
  ASSERT_NE(redone, nullptr);
  EXPECT_EQ(ValueAt(*redone, scene, keys[1].time + 0.25f), keys[1].value);
  EXPECT_TRUE(StudioHoldsEdits(driven.studio));

  // Ctrl+S writes the file as --timeline-out would, and says where for the
  // file's watcher; nothing is left unsaved.
  const std::string file = ::testing::TempDir() + "studio_saved_timeline.toml";
  std::remove(file.c_str());
  SetStudioTimelineFile(driven.studio, file);
  driven.Press(Key::S, true, false);
  EXPECT_EQ(TakeStudioSave(driven.studio), file);
  EXPECT_FALSE(StudioHoldsEdits(driven.studio));
  PackedTimeline read;
  ASSERT_EQ(ReadTimelineFile(file, *engine.render.production, read), "");
  EXPECT_EQ(read.keyPool, std::vector<float>(redone->keyPool, redone->keyPool + redone->keyPoolSize))
      << "the file holds the edit";
  std::remove(file.c_str());

  CloseStudio(driven.studio, engine);
  glDeleteFramebuffers(1, &driven.window);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
