// The browser build's entry point: the same engine in a page, with the
// demo's own loading bar, then "click to start" (sound and full screen need
// the user's gesture), the demo, and "play again" when it ends or Escape is
// pressed. The page's address takes the command line's options:
//   ?size=WxH  ?start=BEAT  ?speed=X
//   ?frame=BEAT  renders that beat as --frame does, shows it at its exact
//                size at the page's top left, and titles the page
//                "frame BEAT done" once that frame is on screen.
// The browser calls back once per display frame; each call does one step
// of loading or draws one frame, so the page stays responsive throughout.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "graph/pass_executor.h"
#include "graph/render_targets.h"
#include "host/engine.h"
#include "host/loading_screen.h"
#include "host/option_values.h"
#include "host/program_assembly.h"
#include "platform/audio.h"
#include "platform/web/page.h"
#include "platform/window.h"

namespace {

constexpr const char* MusicFile = "marvolt4.mp3";
constexpr double ErrorCheckMilliseconds = 1000;

struct PageOptions {
  int width = 1280;
  int height = 720;
  double startBeat = 0;
  double speed = 1;
  bool still = false;  // ?frame=
  double stillBeat = 0;
  std::string stillText;  // the beat as the address wrote it, for the title
};

// Parameters the page does not know are left alone, as pages do. One it
// knows counts once, as an option does on the command line: of two, neither
// would be plainly the one meant.
std::string ReadParameters(PageOptions& options) {
  constexpr const char* Known[] = {"size", "start", "speed", "frame"};
  std::vector<std::string> seen;
  for (const auto& [name, value] : PageParameters()) {
    const bool known = std::find(std::begin(Known), std::end(Known), name) != std::end(Known);
    if (known && std::find(seen.begin(), seen.end(), name) != seen.end()) {
      return name + ": given more than once; give it once";
    }
    if (known) seen.push_back(name);
    std::string problem;
    if (name == "size") problem = CheckSize("size", value, options.width, options.height);
    if (name == "start") problem = CheckBeat("start", value, options.startBeat);
    if (name == "speed") problem = CheckSpeed("speed", value, options.speed);
    if (name == "frame") {
      problem = CheckBeat("frame", value, options.stillBeat);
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
  Channel* music = nullptr;
  Phase phase = Phase::FadeIn;
  uint32_t fadeStart = 0;
  int loadingStep = 0;
  bool playedBefore = false;
  uint32_t playbackStart = 0;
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

// One step of what LoadEverything does in one go: the bar after the fade,
// each program, the render targets, the precalc frame. False when done.
bool LoadStep(WebDemo& demo) {
  Engine& engine = demo.engine;
  const int step = demo.loadingStep++;
  if (step >= 1 && step <= ProgramCount) engine.render.Programs[step - 1] = CompileRecipe(step - 1);
  if (step == ProgramCount + 1) {
    const std::string problem = CreateRenderTargets(engine.render);
    if (!problem.empty()) {
      Fail(demo, problem);
      return false;
    }
  }
  if (step == ProgramCount + 2) {
    RenderFrame(engine.render, 0.0f, 0.0f, true);
    NoteLoadedState(engine.render);
  }
  AdvanceLoadingBar(engine);
  return step < ProgramCount + 2;
}

void ShowStill(WebDemo& demo) {
  const float beats = float(demo.options.stillBeat);
  ReplayEarlierScenes(demo.engine.render, beats);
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

// The click that starts the demo, first or again: what the desktop does
// between loading and its main loop.
void Start(WebDemo& demo) {
  RenderState& render = demo.engine.render;
  // Playing again starts from the state the first run started from, not
  // from the one the last scene left.
  if (demo.playedBefore) RestoreLoadedState(render);
  demo.playedBefore = true;
  if (demo.options.startBeat > 0) ReplayEarlierScenes(render, float(demo.options.startBeat));
  RequestFullscreen();
  demo.music = SampleChannel(demo.sample);
  demo.playbackStart = TickMilliseconds();
  // Music at any other speed would only drift away from the picture.
  if (demo.options.speed == 1.0) PlayChannel(demo.music, demo.options.startBeat / BeatsPerSecond);
  AdvanceLoadingBar(demo.engine);
  EscapePressed(demo.engine.window);  // an Escape from before the start does not count
  demo.clickMs = PageMilliseconds();
  demo.frames = 0;
  demo.phase = Phase::Playing;
  ShowPageScreen(PageScreen::Playing);
}

void End(WebDemo& demo) {
  FreeChannel(demo.music);
  demo.music = nullptr;
  ExitFullscreen();
  demo.phase = Phase::Ended;
  ShowPageScreen(PageScreen::Ended);
}

// Errors the frames raised, checked now and then: asking stalls the GPU.
void CheckGlErrors(WebDemo& demo, float beats) {
  const double now = PageMilliseconds();
  if (demo.errorReported || now < demo.nextErrorCheckMs) return;
  demo.nextErrorCheckMs = now + ErrorCheckMilliseconds;
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  std::fprintf(stderr, "beatmarch: GL error 0x%04X while playing, near beat %.2f\n", error, double(beats));
  demo.errorReported = true;
}

void PlayFrame(WebDemo& demo) {
  Engine& engine = demo.engine;
  // The first frame was shown when the browser came back for this one.
  if (demo.frames == 1) ReportMilliseconds("firstFrameMs", PageMilliseconds() - demo.clickMs);
  const double startSeconds = demo.options.startBeat / BeatsPerSecond;
  const uint32_t elapsed = TickMilliseconds() - demo.playbackStart;
  const float seconds = float(startSeconds + double(elapsed) * double(MillisecondsToSeconds) * demo.options.speed);
  const float beats = seconds * BeatsPerSecond;
  ChooseScreenTarget(engine);
  // Past the last scene the last frame stays on screen.
  if (!RenderFrame(engine.render, seconds, beats, false)) {
    End(demo);
    return;
  }
  ShowFrame(engine);
  ++demo.frames;
  ReportPlayback(demo.frames, beats);
  CheckGlErrors(demo, beats);
  if (EscapePressed(engine.window)) End(demo);
}

void OnFrame(void* data) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  switch (demo.phase) {
    case Phase::FadeIn: {
      const float alpha = float(TickMilliseconds() - demo.fadeStart) * FadeRate;
      if (alpha < 1.0f) {
        DrawLoader(demo.engine, alpha);
      } else {
        demo.phase = Phase::Loading;
      }
      break;
    }
    case Phase::Loading:
      if (!LoadStep(demo) && demo.phase == Phase::Loading) FinishLoading(demo);
      break;
    case Phase::Playing: PlayFrame(demo); break;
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
    demo.sample = LoadSample(MusicFile);
  }

  glViewport(0, 0, options.width, options.height);
  CompileLoader(engine);
  demo.fadeStart = TickMilliseconds();
  OnClick(OnPageClick, &demo);
  RunEveryFrame(OnFrame, &demo);
  return 0;
}
