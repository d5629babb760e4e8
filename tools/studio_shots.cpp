// The studio's pictures for the documentation, drawn without a display: the
// frame at a beat rendered off screen, scaled into a window of each size
// asked for, the studio drawn over it with one tab forward, and written as
// PNG files. The Tracks tab shows a key selected by a click (its tangent
// handles out), the Tracker view the same scene, the Passes tab its passes
// with one of them clicked. Run by tools/studio_screenshot.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "graph/pass_executor.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "modes/option_values.h"
#include "platform/headless.h"
#include "platform/png_writer.h"
#include "studio/studio.h"
#include "studio/timeline_edit.h"

namespace {

double StandingClock(void* data) { return *static_cast<double*>(data); }

struct Shot {
  const char* tab;
  const char* name;
};
const Shot Shots[] = {{"Tracks", "tracks"}, {"Tracker", "tracker"}, {"Passes", "passes"}};

// The first track component of the scene at `beat` with at least two keys
// in the scene: the key of it nearest the beat is the one clicked.
bool KeyToClick(const Timeline& timeline, double beat, int& scene, int& track, int& component, int& key) {
  const SceneAt at = FindScene(timeline, float(beat));
  if (at.scene < 0) return false;
  scene = at.scene;
  const std::vector<SceneSource> scenes = ScenesOf(timeline);
  const SceneSource& source = scenes[size_t(scene)];
  const float length = SceneEnd(timeline, scene) - SceneStart(timeline, scene);
  for (size_t t = 0; t < source.tracks.size(); ++t) {
    for (size_t c = 0; c < source.tracks[t].components.size(); ++c) {
      const std::vector<CurveKey>& keys = source.tracks[t].components[c].keys;
      if (keys.size() < 2) continue;
      int nearest = -1;
      for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].time > length) continue;
        if (nearest < 0 || std::fabs(keys[k].time - at.localBeat) < std::fabs(keys[size_t(nearest)].time - at.localBeat)) {
          nearest = int(k);
        }
      }
      if (nearest < 0) continue;
      track = int(t);
      component = int(c);
      key = nearest;
      return true;
    }
  }
  return false;
}

int Shoot(const std::vector<std::string>& sizes, const std::string& picture, double beat, const std::string& folder) {
  int pictureWidth = 0, pictureHeight = 0;
  if (!ParseSize(picture, pictureWidth, pictureHeight)) {
    std::fprintf(stderr, "beatmarch_studio_shots: --picture \"%s\" is not WxH\n", picture.c_str());
    return 2;
  }
  static Engine engine;
  if (const std::string problem = LoadHeadless(engine, pictureWidth, pictureHeight); !problem.empty()) {
    std::fprintf(stderr, "beatmarch_studio_shots: %s\n", problem.c_str());
    return 1;
  }
  if (!RenderFrameAt(engine, beat)) {
    std::fprintf(stderr, "beatmarch_studio_shots: beat %g lies past the end of the timeline\n", beat);
    return 2;
  }
  for (const std::string& size : sizes) {
    int width = 0, height = 0;
    if (!ParseSize(size, width, height)) {
      std::fprintf(stderr, "beatmarch_studio_shots: --sizes: \"%s\" is not WxH\n", size.c_str());
      return 2;
    }
    Studio* studio = OpenStudio(engine);
    if (!studio) return 1;
    double now = 0;
    Playback playback;
    playback.engine = &engine;
    playback.fakeClock = StandingClock;
    playback.fakeClockData = &now;
    playback.transport = StartTransport(*engine.render.timeline, BeatsPerSecond, beat, 1, 0);
    TogglePause(playback.transport, 0);
    const GLuint window = CreateScreenFramebuffer(width, height);
    const auto frame = [&] {
      BeforeStudioFrame(studio, engine);
      RenderFrameAt(engine, beat);
      PresentScreen(engine.render, window, width, height, PictureWidth(engine), PictureHeight(engine));
      DrawStudio(studio, engine, playback, beat, 30, window, width, height);
    };
    const auto send = [&](OverlayInputKind kind, float x, float y) {
      QueueStudioInput(studio, {kind, x, y});
      frame();
    };
    for (const Shot& shot : Shots) {
      SelectStudioTab(studio, shot.tab);
      // A few frames: the tab comes forward, the passes are timed.
      for (int i = 0; i < 3; ++i) frame();
      int scene = 0, track = 0, component = 0, key = 0;
      float x = 0, y = 0;
      if (std::string(shot.tab) == "Tracks" && KeyToClick(*engine.render.timeline, beat, scene, track, component, key) &&
          StudioKeyOnScreen(studio, scene, track, component, key, x, y)) {
        send(OverlayInputKind::MouseMove, x, y);
        send(OverlayInputKind::MouseDown, x, y);
        send(OverlayInputKind::MouseUp, x, y);
        // The pointer off the panels, so that no tooltip covers them.
        send(OverlayInputKind::MouseMove, 4, 4);
      }
      if (std::string(shot.tab) == "Passes") {
        // The table's fifth row: a pass of the scene's own.
        const float rowX = float(width) * 0.75f, rowY = 8.5f * 17 * std::max(1.0f, float(height) / 720);
        send(OverlayInputKind::MouseMove, rowX, rowY);
        send(OverlayInputKind::MouseDown, rowX, rowY);
        send(OverlayInputKind::MouseUp, rowX, rowY);
        send(OverlayInputKind::MouseMove, 4, 4);
      }
      frame();
      const std::string path = folder + "/studio-" + shot.name + "-" + size + ".png";
      std::string error;
      if (!WritePng(path, ReadScreen(window, width, height), width, height, error)) {
        std::fprintf(stderr, "beatmarch_studio_shots: %s\n", error.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
    CloseStudio(studio, engine);
    glDeleteFramebuffers(1, &window);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"beatmarch_studio_shots: the studio's Tracks, Tracker and Passes tabs over the frame at a beat, at "
               "each window size, as PNG files (tools/studio_screenshot runs it)"};
  std::string folder, picture = "640x360";
  std::vector<std::string> sizes = {"1280x720", "640x360"};
  double beat = 124;
  app.add_option("--out", folder, "folder to write studio-TAB-WxH.png into (it must exist)")->required();
  app.add_option("--beat", beat, "the beat shown");
  app.add_option("--picture", picture, "the size the frame is rendered at, WxH, scaled into each window");
  app.add_option("--sizes", sizes, "the windows' sizes, comma-separated WxH")->delimiter(',');
  CLI11_PARSE(app, argc, argv);
  return Shoot(sizes, picture, beat, folder);
}
