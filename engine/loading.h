// Loading, as a sequence of steps: every program compiled (a step each), the
// render targets made and the pass lists planned (pass_planning.h), and the
// precalc frame drawn, which fills every off-screen target, with what each
// scene begins with worked out after it (scene_starts.h). A Loader runs the
// steps a display frame at a time, after the loading bar's fade, for the
// desktop and the browser alike; the benchmark times them one by one.
//
// Where the driver compiles in the background, a few programs compile at
// once and a program step ends with whichever completes first; otherwise
// each program step compiles one program.
#pragma once
#include <cstdint>
#include <string>

struct Engine;
struct Production;

enum class LoadStepKind { Program, RenderTargets, Precalc };

struct Loading {
  bool parallel = false;   // programs compile in the background, a few at a time
  int programsStarted = 0;
  int programsFinished = 0;
  bool finished[128] = {};  // by program, once it is complete (MaxPrograms)
  bool targetsMade = false;
  bool precalcDrawn = false;
  std::string problem;  // a program of a production of files failed: its first error
};

// Loading from its first step; `parallel` where the driver may compile in
// the background (it is asked then).
Loading StartLoading(bool parallel);

struct LoadStep {
  LoadStepKind kind;
  int program = -1;     // the program a Program step completed
  std::string problem;  // the step failed: why (the render targets could not be made, a program failed)
};
// Runs the next step into `step`. False once nothing is left to do, or
// after a step failed (its problem is then in `step`), and loading stops.
bool RunLoadStep(Engine& engine, Loading& loading, LoadStep& step);
// The number of steps a whole loading takes.
int LoadStepCount(const Production& production);

// Loading as a window shows it, one display frame at a time: the loading
// bar faded in over a quarter second, then a step a frame, the bar advanced
// after each. The desktop calls LoadOneFrame in a loop, the browser once
// from each frame callback.
struct Loader {
  bool fading = false;
  uint32_t fadeStart = 0;
  Loading loading;
  std::string problem;  // why loading stopped, when it failed
};
// Compiles the loading bar's program and starts its fade (without `fade`,
// as headless, the bar starts shown).
Loader StartLoader(Engine& engine, bool fade);
// A frame of the fade, or the next step of loading. False once loading is
// done, or has failed (`problem` then says why, and nothing is rendered).
bool LoadOneFrame(Engine& engine, Loader& loader);

// In a current context: an off-screen screen of `width` x `height`, the
// loading bar's program, and everything loaded into it, the bar advanced
// after each step as in a window. Empty when done; otherwise why not.
std::string LoadOffScreen(Engine& engine, int width, int height);
// A headless context first (not in the browser), and the size held to what
// the driver can render. Empty when done; otherwise the one line that says
// why not.
std::string LoadHeadless(Engine& engine, int width, int height);
