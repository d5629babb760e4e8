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
#include "modes/options.h"
#include "platform/audio.h"
#include "platform/web/page.h"
#include "platform/window.h"

namespace {

constexpr double ErrorCheckMilliseconds = 1000;

// The page's options are the command line's (modes/options.h), read from
// its address; ?frame= is --frame, shown on the page instead of written.
struct PageOptions {
  Options options;
  std::string stillText;  // ?frame='s beat as the address wrote it, for the title
};

// Parameters the page does not know are left alone, as pages do. One it
// knows counts once, as an option does on the command line: of two, neither
// would be plainly the one meant.
std::string ReadParameters(PageOptions& page) {
  constexpr const char* Known[] = {"size", "start", "speed", "frame-rate", "frame"};
  Options& options = page.options;
  const double end = TimelineEnd(*options.timeline);
  std::vector<std::string> seen;
  for (const auto& [name, value] : PageParameters()) {
    const bool known = std::find(std::begin(Known), std::end(Known), name) != std::end(Known);
    if (known && std::find(seen.begin(), seen.end(), name) != seen.end()) {
      return name + ": given more than once; give it once";
    }
    if (known) seen.push_back(name);
    std::string problem;
    if (name == "size") problem = CheckSize("size", value, options.width, options.height);
    if (name == "start") problem = CheckBeat("start", value, end, options.startBeat);
    if (name == "speed") problem = CheckSpeed("speed", value, options.speed);
    if (name == "frame-rate") problem = CheckFrameRate("frame-rate", value, options.frameRate);
    if (name == "frame") {
      problem = CheckBeat("frame", value, end, options.beat);
      options.mode = RunMode::Frame;
      page.stillText = value;
    }
    if (!problem.empty()) return problem;
  }
  return "";
}

enum class Phase { Loading, Ready, Playing, Ended, Stopped };

struct WebDemo {
  PageOptions page;
  Engine engine;
  Sample* sample = nullptr;
  Phase phase = Phase::Loading;
  Loader loader;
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

// ?frame=: the frame at that beat, as --frame renders it.
void ShowStill(WebDemo& demo) {
  if (!RenderFrameAt(demo.engine, demo.page.options.beat)) {
    Fail(demo, "beat " + demo.page.stillText + " lies past the end of the timeline");
    return;
  }
  ShowFrame(demo.engine);
  SetPageTitleOnceShown("frame " + demo.page.stillText + " done");
  demo.phase = Phase::Stopped;
  StopFrames();
}

void FinishLoading(WebDemo& demo) {
  ReportMilliseconds("loadMs", PageMilliseconds());
  if (demo.page.options.mode == RunMode::Frame) {
    ShowStill(demo);
    return;
  }
  demo.phase = Phase::Ready;
  ShowPageScreen(PageScreen::Ready);
}

// A frame of the loading bar's fade or a loading step each display frame.
void LoadOneStep(WebDemo& demo) {
  if (LoadOneFrame(demo.engine, demo.loader)) return;
  if (!demo.loader.problem.empty()) {
    Fail(demo, demo.loader.problem);
  } else {
    FinishLoading(demo);
  }
}

// The click that starts the demo, first or again.
void Start(WebDemo& demo) {
  RequestFullscreen();
  Playback& playback = demo.playback;
  playback.music = SampleChannel(demo.sample);
  StartPlayback(playback, demo.page.options.startBeat, demo.page.options.speed);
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

// The page's part of a frame (see FrameHooks): the time to the first frame
// reported once it was shown (the browser came back for the next one), and
// each frame's beat, with the GL errors now and then; Escape ends it.
Turn ReportFirstFrame(void* data, Playback&) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  if (demo.frames == 1) ReportMilliseconds("firstFrameMs", PageMilliseconds() - demo.clickMs);
  return Turn::Go;
}

Turn ReportFrame(void* data, Playback&, double beat) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  ++demo.frames;
  ReportPlayback(demo.frames, beat);
  CheckGlErrors(demo, beat);
  return EscapePressed(demo.engine.window) ? Turn::End : Turn::Go;
}

void PlayOneFrame(WebDemo& demo) {
  FrameHooks hooks;
  hooks.data = &demo;
  hooks.beforeClock = ReportFirstFrame;
  hooks.afterShow = ReportFrame;
  // Past the last scene the last frame stays on screen.
  if (!PlayFrame(demo.playback, hooks)) End(demo);
}

void OnFrame(void* data) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  switch (demo.phase) {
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
  if (const std::string problem = ReadParameters(demo.page); !problem.empty()) {
    Fail(demo, problem);
    return 0;
  }
  const Options& options = demo.page.options;
  const bool still = options.mode == RunMode::Frame;
  ShowPageScreen(still ? PageScreen::Still : PageScreen::Loading);

  std::string error;
  Window* window = OpenWindow({options.width, options.height, !still}, error);
  if (!window) {
    Fail(demo, error);
    return 0;
  }
  Engine& engine = demo.engine;
  engine.window = window;
  engine.render.ScreenWidth = options.width;
  engine.render.ScreenHeight = options.height;
  if (const std::string problem = RenderSizeProblem(*options.production, options.width, options.height); !problem.empty()) {
    Fail(demo, problem);
    return 0;
  }
  engine.render.UnusedUnitTexture = CreateStandInTexture();
  if (!still) {
    InitAudio();
    SetMasterVolume(1.0f);
    demo.sample = LoadSample(options.music.c_str());
  }
  demo.playback.engine = &engine;
  demo.playback.governor = StartGovernor(options.frameRate);

  glViewport(0, 0, options.width, options.height);
  demo.loader = StartLoader(engine, true);
  OnClick(OnPageClick, &demo);
  RunEveryFrame(OnFrame, &demo);
  return 0;
}
