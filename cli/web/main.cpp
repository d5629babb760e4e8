// The browser build's entry point: the same engine in a page, with the
// demo's own loading bar, then "click to start" (sound and full screen need
// the user's gesture), the demo, and "play again" when it ends or Escape is
// pressed. The page's address takes the command line's options:
//   ?size=WxH  ?start=BEAT  ?speed=X  ?frame-rate=N
//   ?frame=BEAT  renders that beat as --frame does, shows it at its exact
//                size at the page's top left, and titles the page
//                "frame BEAT done" once that frame is on screen.
//   ?production=FOLDER  plays the production folder FOLDER, a folder inside
//                the page's; without it, a production.toml beside the page
//                plays, and the built-in demo when the server has none.
// A production's files are fetched from the server into the module's file
// system and read there as the desktop reads a folder; its music streams
// from the server as the demo's does.
// The browser calls back once per display frame; each call does one step
// of loading or draws one frame, so the page stays responsive throughout.
// It loads with the engine's steps and plays on the engine's playback
// driver, as the desktop does.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "data/printable.h"
#include "data/production.h"
#include "data/production_folder.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "engine/playback.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"
#include "modes/option_values.h"
#include "modes/options.h"
#include "platform/audio.h"
#include "platform/regular_file.h"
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
  constexpr const char* Known[] = {"size", "start", "speed", "frame-rate", "frame", "production"};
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

// ?production=: its folder, checked before anything is fetched; "" and
// `named` false when the address names none.
std::string ReadProductionParameter(std::string& folder, bool& named) {
  for (const auto& [name, value] : PageParameters()) {
    if (name != "production") continue;
    if (named) return "production: given more than once; give it once";
    named = true;
    if (!ProductionPathProblem(value).empty()) {
      return "production: \"" + ShownInput(value) +
             "\" is not a folder inside the page's folder (give it relative to the page, with /)";
    }
    folder = value;
  }
  return "";
}

enum class Phase { Fetching, Loading, Ready, Playing, Ended, Stopped };

struct WebDemo {
  PageOptions page;
  // The production served with the page, once its files are fetched.
  std::string folder;  // in the page's folder; "" for the page's own
  bool named = false;  // by ?production=
  int filesFetching = 0;
  std::string fetchProblem;  // the first file the server would not give
  Production production;
  Engine engine;
  Sample* sample = nullptr;
  Phase phase = Phase::Fetching;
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
    case Phase::Fetching:
    case Phase::Ready:
    case Phase::Ended:
    case Phase::Stopped: break;
  }
}

void OnPageClick(void* data) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  if (demo.phase == Phase::Ready || demo.phase == Phase::Ended) Start(demo);
}

// The page's options read against what plays, the window open and the
// loading started: once the production is in hand.
void Begin(WebDemo& demo) {
  if (const std::string problem = ReadParameters(demo.page); !problem.empty()) {
    Fail(demo, problem);
    return;
  }
  const Options& options = demo.page.options;
  const bool still = options.mode == RunMode::Frame;
  ShowPageScreen(still ? PageScreen::Still : PageScreen::Loading);

  std::string error;
  Window* window = OpenWindow({options.width, options.height, !still}, error);
  if (!window) {
    Fail(demo, error);
    return;
  }
  Engine& engine = demo.engine;
  engine.window = window;
  engine.render.ScreenWidth = options.width;
  engine.render.ScreenHeight = options.height;
  engine.render.production = options.production;
  engine.render.timeline = options.timeline;
  if (const std::string problem = RenderSizeProblem(*options.production, options.width, options.height); !problem.empty()) {
    Fail(demo, problem);
    return;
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
  demo.phase = Phase::Loading;
  OnClick(OnPageClick, &demo);
  RunEveryFrame(OnFrame, &demo);
}

std::string FetchFailure(const std::string& path, int status) {
  return Printable(path) + ": could not be fetched from the page's server (" +
         (status == 0 ? std::string("no answer") : "HTTP " + std::to_string(status)) + ")";
}

// A path of the production's folder in the page's folder.
std::string InProductionFolder(const WebDemo& demo, const std::string& path) {
  return demo.folder.empty() ? path : demo.folder + "/" + path;
}

// Every file is in the file system, or known to be missing: the folder is
// read as the desktop reads one, and plays in place of the demo.
void ReadFetchedProduction(WebDemo& demo) {
  if (!demo.fetchProblem.empty()) {
    Fail(demo, demo.fetchProblem);
    return;
  }
  Production& production = demo.production;
  if (const std::string problem = ReadProductionFolder(demo.folder.empty() ? "." : demo.folder, production);
      !problem.empty()) {
    Fail(demo, Printable(problem));
    return;
  }
  Options& options = demo.page.options;
  options.production = &production;
  options.timeline = &production.timeline;
  options.width = production.width;
  options.height = production.height;
  options.music = MusicPath(production);
  Begin(demo);
}

void NamedFileFetched(void* data, const std::string& path, int status) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  // A missing file is the reader's to name, with the line that names it.
  if (status != FetchedStatus && status != 404 && demo.fetchProblem.empty()) {
    demo.fetchProblem = FetchFailure(path, status);
  }
  if (--demo.filesFetching == 0) ReadFetchedProduction(demo);
}

// production.toml has come, or has not: the files it names come next.
void ProductionFileFetched(void* data, const std::string& path, int status) {
  WebDemo& demo = *static_cast<WebDemo*>(data);
  if (status != FetchedStatus) {
    // Unasked, a page with no production beside it plays the demo, whatever
    // the server answers: some answer 403 for a file they do not have.
    if (!demo.named) {
      Begin(demo);
    } else if (status == 404) {
      ReadFetchedProduction(demo);  // which says what a production folder holds
    } else {
      Fail(demo, FetchFailure(path, status));
    }
    return;
  }
  // Text that cannot be read here names no files: the reader says why.
  std::string text;
  ReadRegularFile(path, ProductionFileByteLimit, text);
  const std::vector<std::string> files = FilesNamedBy(text);
  if (files.empty()) {
    ReadFetchedProduction(demo);
    return;
  }
  demo.filesFetching = int(files.size());
  for (const std::string& file : files) FetchPageFile(InProductionFolder(demo, file), NamedFileFetched, &demo);
}

}  // namespace

int main() {
  static WebDemo demo;
  if (const std::string problem = ReadProductionParameter(demo.folder, demo.named); !problem.empty()) {
    Fail(demo, problem);
    return 0;
  }
  FetchPageFile(InProductionFolder(demo, ProductionFileName), ProductionFileFetched, &demo);
  return 0;
}
