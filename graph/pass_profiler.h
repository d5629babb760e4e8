// The cost of a frame, pass by pass: GPU time of every pass from GL timer
// queries, and the host's own CPU time per frame (the calling thread's CPU
// time inside RenderFrame: track evaluation, uniform uploads and the driver
// calls made on that thread, not the driver's rendering threads).
//
// The executor calls BeginProfiledFrame, then BeginProfiledPass and
// EndProfiledPass around every pass it draws, then EndProfiledFrame. A
// frame's queries are read back one frame later, when the GPU is long done
// with them, so profiling does not stall the pipeline; FinishProfile reads
// the last frame's. Figures are kept per scene (the precalc frame apart) and
// per pass.
#pragma once
#include "platform/gl.h"

#include <cstdint>
#include <vector>

#include "data/production.h"

struct TimeStats {
  int64_t count = 0;
  double totalMs = 0;
  double worstMs = 0;
  double MeanMs() const { return count ? totalMs / double(count) : 0; }
};

struct FrameGroupStats {
  TimeStats gpu;                 // the sum of the frame's passes
  TimeStats hostCpu;             // the calling thread's CPU time in RenderFrame
  TimeStats passes[MaxPasses];   // indexed by pass number
  // The internal sizes the frames were rendered at, smallest and largest
  // (playing may render smaller to hold its frame rate).
  int smallestWidth = 0, smallestHeight = 0, largestWidth = 0, largestHeight = 0;
};

// Group 0 is the precalc frame; group 1 + s is scene s.
constexpr int PrecalcGroup = 0;

struct PendingPass {
  int pass;
  GLuint query;
};

struct PassProfiler {
  std::vector<FrameGroupStats> groups;
  // Two frames' queries: the one being recorded and the one waiting to be read.
  std::vector<PendingPass> recording, waiting;
  int recordingGroup = -1, waitingGroup = -1;
  std::vector<GLuint> freeQueries;
  double frameStartCpuMs = 0;
  // The last frame read back, alone, for a live display: its group (-1
  // before the first), its passes' times (0 for those not drawn) and their sum.
  int lastGroup = -1;
  double lastPassMs[MaxPasses] = {};
  double lastFrameMs = 0;
};

// One group per scene plus the precalc frame.
void InitProfiler(PassProfiler& profiler, int sceneCount);
void BeginProfiledFrame(PassProfiler& profiler, int group, int width, int height);
void BeginProfiledPass(PassProfiler& profiler, int pass);
void EndProfiledPass(PassProfiler& profiler);
void EndProfiledFrame(PassProfiler& profiler);
// Reads every outstanding query; call before reporting.
void FinishProfile(PassProfiler& profiler);
