// The browser build's entry point: the same engine in a page, with the
// demo's own loading bar, then "click to start" (sound and full screen need
// the user's gesture), the demo, and "play again" when it ends or Escape is
// pressed. The page's address takes the command line's options:
//   ?size=WxH  ?start=BEAT  ?speed=X  ?frame-rate=N
//   ?frame=BEAT  renders that beat as --frame does, shows it at its exact
//                size at the page's top left, and titles the page
//                "frame BEAT done" once that frame is on screen.
// The browser calls back once per display frame; each call does one step
// of loading or draws one frame, so the page stays responsive throughout.
// It loads with the engine's steps and plays on the engine's playback
// driver, as the desktop does.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "engine/playback.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"
#include "modes/option_values.h"
#include "platform/audio.h"
#include "platform/web/page.h"
#include "platform/window.h"

namespace {

constexpr double ErrorCheckMilliseconds = 1000;

struct PageOptions {
  int width = ProductionWidth;
  int height = ProductionHeight;
  double startBeat = 0;
  double speed = 1;
  int frameRate = 30;  // ?frame-rate=, as --frame-rate
  bool still = false;  // ?frame=
  double stillBeat = 0;
  std::string stillText;  // the beat as the address wrote it, for the title
};

// Parameters the page does not know are left alone, as pages do. One it
// knows counts once, as an option does on the command line: of two, neither
// would be plainly the one meant.
std::string ReadParameters(PageOptions& options) {
  constexpr const char* Known[] = {"size", "start", "speed", "frame-rate", "frame"};
  std::vector<std::string> seen;
  for (const auto& [name, value] : PageParameters()) {
    const bool known = std::find(std::begin(Known), std::end(Known), name) != std::end(Known);
    if (known && std::find(seen.begin(), seen.end(), name) != seen.end()) {
      return name + ": given more than once; give it once";
    }
    if (known) seen.push_back(name);
    std::string problem;
    if (name == "size") problem = CheckSize("size", value, options.width, options.height);
    if (name == "start") problem = CheckBeat("start", value, TimelineEnd(ProductionTimeline), options.startBeat);
    if (name == "speed") problem = CheckSpeed("speed", value, options.speed);
    if (name == "frame-rate") problem = CheckFrameRate("frame-rate", value, options.frameRate);
    if (name == "frame") {
      problem = CheckBeat("frame", value, TimelineEnd(ProductionTimeline), options.stillBeat);
      options.still = true;
      options.stillText = value;
    }
    if (!problem.empty()) return problem;
  }
  return "";
}

enum class Phase { FadeIn, Loading, Ready, Playing, Ended, Stopped };

struct WebDemo {
  PageOptions options;
  Engine engine;
  Sample* sample = nullptr;
  Phase phase = Phase::FadeIn;
  uint32_t fadeStart = 0;
  Loading loading;
  Playback playback;
  double clickMs = 0;
  int frames = 0;
  double nextErrorCheckMs = 0;
  bool errorReported = false;
};

void Fail(WebDemo& demo, const std::string& problem) {
  std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
  SetPageTitle("beatmarch: " + problem);
  ShowPageScreen(PageScreen::Error, problem);
  demo.phase = Phase::Stopped;
  StopFrames();
}

// Units a pass leaves unused get this 1x1 texture (see UnusedUnitTexture).
GLuint CreateStandInTexture() {
  const unsigned char black[4] = {0, 0, 0, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

// The beat as a float first, then its second: as --frame renders it.
void ShowStill(WebDemo& demo) {
  const float beats = float(demo.options.stillBeat);
  ChooseScreenTarget(demo.engine);
  if (!RenderFrame(demo.engine.render, beats / BeatsPerSecond, beats, false)) {
    Fail(demo, "beat " + demo.options.stillText + " lies past the end of the timeline");
    return;
  }
  ShowFrame(demo.engine);
  SetPageTitleOnceShown("frame " + demo.options.stillText + " done");
  demo.phase = Phase::Stopped;
  StopFrames();
}

void FinishLoading(WebDemo& demo) {
  ReportMilliseconds("loadMs", PageMilliseconds());
  if (demo.options.still) {
    ShowStill(demo);
    return;
  }
  demo.phase = Phase::Ready;
  ShowPageScreen(PageScreen::Ready);
}

// One loading step a display frame, the bar advanced after each.
void LoadOneStep(WebDemo& demo) {
  LoadStep step;
  if (RunLoadStep(demo.engine, demo.loading, step)) {
    AdvanceLoadingBar(demo.engine);
  } else if (!step.problem.empty()) {
    Fail(demo, step.problem);
  } else {
    FinishLoading(demo);
  }
}

// The click that starts the demo, first or again: playing again starts
// from the state loading left, not from the one the last scene left.
void Start(WebDemo& demo) {
  RequestFullscreen();
  Playback& playback = demo.playback;
  playback.music = SampleChannel(demo.sample);
  StartPlayback(playback, demo.options.startBeat, demo.options.speed);
  EscapePressed(demo.engine.window);  // an Escape from before the start does not count
  demo.clickMs = PageMilliseconds();
  demo.frames = 0;
  demo.phase = Phase::Playing;
  ShowPageScreen(PageScreen::Playing);
}

void End(WebDemo& demo) {
  FreeChannel(demo.playback.music);
  demo.playback.music = nullptr;
  ExitFullscreen();
  demo.phase = Phase::Ended;
  ShowPageScreen(PageScreen::Ended);
}

// Errors the frames raised, checked now and then: asking stalls the GPU.
void CheckGlErrors(WebDemo& demo, double beat) {
  const double now = PageMilliseconds();
  if (demo.errorReported || now < demo.nextErrorCheckMs) return;
  demo.nextErrorCheckMs = now + ErrorCheckMilliseconds;
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  std::fprintf(stderr, "beatmarch: GL error 0x%04X while playing, near beat %.2f\n", error, beat);
  demo.errorReported = true;
}

void PlayOneFrame(WebDemo& demo) {
  // The first frame was shown when the browser came back for this one.
  if (demo.frames == 1) ReportMilliseconds("firstFrameMs", PageMilliseconds() - demo.clickMs);
  // Past the last scene the last frame stays on screen.
  if (!PlayFrame(demo.playback)) {
    End(demo);
    return;
  }
  const double beat = demo.playback.beat;
  ++demo.frames;
  ReportPlayback(demo.frames, beat);
  CheckGlErrors(demo, beat);
  if (EscapePressed(demo.engine.window)) End(demo);
}

void OnFrame(void* data) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  switch (demo.phase) {
    case Phase::FadeIn: {
      const float alpha = float(TickMilliseconds() - demo.fadeStart) * FadeRate;
      if (alpha < 1.0f) {
        DrawLoader(demo.engine, alpha);
      } else {
        AdvanceLoadingBar(demo.engine);
        demo.phase = Phase::Loading;
      }
      break;
    }
    case Phase::Loading: LoadOneStep(demo); break;
    case Phase::Playing: PlayOneFrame(demo); break;
    case Phase::Ready:
    case Phase::Ended:
    case Phase::Stopped: break;
  }
}

void OnPageClick(void* data) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  if (demo.phase == Phase::Ready || demo.phase == Phase::Ended) Start(demo);
}

}  // namespace

int main() {
  static WebDemo demo;
  PageOptions& options = demo.options;
  if (const std::string problem = ReadParameters(options); !problem.empty()) {
    Fail(demo, problem);
    return 0;
  }
  ShowPageScreen(options.still ? PageScreen::Still : PageScreen::Loading);

  std::string error;
  Window* window = OpenWindow({options.width, options.height, !options.still}, error);
  if (!window) {
    Fail(demo, error);
    return 0;
  }
  Engine& engine = demo.engine;
  engine.window = window;
  engine.render.ScreenWidth = options.width;
  engine.render.ScreenHeight = options.height;
  if (const std::string problem = RenderSizeProblem(options.width, options.height); !problem.empty()) {
    Fail(demo, problem);
    return 0;
  }
  engine.render.UnusedUnitTexture = CreateStandInTexture();
  if (!options.still) {
    InitAudio();
    SetMasterVolume(1.0f);
    demo.sample = LoadSample(ProductionMusic);
  }
  demo.playback.engine = &engine;
  demo.playback.governor = StartGovernor(options.frameRate);
  demo.loading = StartLoading(true);

  glViewport(0, 0, options.width, options.height);
  CompileLoader(engine);
  demo.fadeStart = TickMilliseconds();
  OnClick(OnPageClick, &demo);
  RunEveryFrame(OnFrame, &demo);
  return 0;
}
