// Development mode's guard over live shader rebuilds and slow frames. A
// rebuild goes on trial for its first frame (the precalc frame included when
// it reruns): past ten times what the previous build took for that, and at
// least a second, the frame stops after the pass in hand and the previous
// build comes back, with one line; a loop without end in a saved fragment
// would otherwise stretch every frame to minutes. While a trial runs, or
// frames are slow, the passes are waited for one by one and the window is
// answered between them, so that Escape ends the program within one pass.
//
// Order of use, around each frame: WatchFrames once (it sets the executor's
// hook); per frame, ReloadWatched instead of ReloadChangedShaders, then
// BeginWatchedFrame, the frame rendered, and SettleWatchedFrame, which says
// whether to show it; FrameShown after showing it.
#pragma once
#include <string>

#include "modes/shader_reload.h"
#include "platform/wall_clock.h"

struct RenderState;
struct Window;

struct FrameWatch {
  using Clock = WallClock;
  Window* window = nullptr;
  // What the current build costs, by the host's wall clock: the last frame
  // shown (from the first pass to the swap, which waits for the frame where
  // the GL renders on the CPU; 0 until one was shown) and the precalc frame.
  double frameSeconds = 0;
  double precalcSeconds = 0;
  Clock::time_point frameStart;

  // The GL queues the passes; only a finished one tells its time or lets the
  // window be answered in the midst of a frame, at the price of the overlap
  // between passes. Worth it while a trial runs or frames are slow.
  bool waitForPasses = false;
  bool quit = false;  // the window asked to end: the frame stops, the program ends

  bool trial = false;
  ReloadResult rebuilt;  // the rebuild on trial
  Clock::time_point trialStart;
  double previousSeconds = 0;  // what the previous build cost for the same work
  double boundSeconds = 0;
  double trialPrecalcSeconds = 0;  // the trial's precalc frame, when it reran
  bool overBound = false;          // the trial's frame passed the bound and stopped
  double stoppedAfter = 0;         // seconds into the trial, at the last pass
  std::string takenBack;           // what was said when the last trial was taken back
};

// Hooks the watch into the executor; where programs may be rebuilt, times
// the precalc frame once, as loading drew it, for a rebuild that reruns it
// to be held to.
void WatchFrames(FrameWatch& watch, RenderState& render, Window* window, bool rebuilds);

// Rebuilds what changed in the shader folder (once a frame of the loaded
// build has been timed). New programs start with their initial uniform
// values and new precalc programs redraw their images; what the scenes
// inherit is worked out anew, and the rebuild goes on trial. Returns what
// the poll found (nothing before that first frame).
ReloadResult ReloadWatched(FrameWatch& watch, ShaderFolder& folder, RenderState& render);

// Before rendering: false when the frame is not to be drawn at all (a trial
// already past its bound in the precalc frame).
bool BeginWatchedFrame(FrameWatch& watch);
// After rendering: settles a trial — keeps the rebuild, or puts the
// previous build back, says so (and keeps the line in `takenBack`). True
// when the frame drawn may be shown.
bool SettleWatchedFrame(FrameWatch& watch, ShaderFolder& folder, RenderState& render);
// After showing it: the frame's cost is the build's.
void FrameShown(FrameWatch& watch);
