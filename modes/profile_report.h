// The --profile report: per scene (and the precalc frame), the GPU time of
// every pass drawn, mean and worst, with its share of the frame, and the
// host's CPU time per frame. Passes, programs and targets go by number and
// name, the production's. The same figures go to a CSV file on request,
// whose name columns follow the numeric ones.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/playback.h"

struct Options;
struct PassProfiler;
struct Production;
struct RenderState;
struct Timeline;

// Every mode's use of it: before loading, the profiler is set to time every
// frame from the precalc frame on when the options ask for --profile; at the
// end of the run, the outstanding queries are read, the table printed on
// stdout and the CSV written. False, with one line on stderr, when the CSV
// could not be written.
void ProfileWhenAsked(RenderState& render, const Options& options);
bool ReportWhenAsked(const RenderState& render, const Options& options);

void PrintProfile(const PassProfiler& profiler, const Production& production, const Timeline& timeline, std::FILE* out);
// One row per pass, per scene: the whole file or none of it. False with the
// cause in `error`.
bool WriteProfileCsv(const PassProfiler& profiler, const Production& production, const std::string& path,
                     std::string& error);

// How a playing run kept pace, from the frames the driver noted: each
// frame lasts from its start to the next one's (the last has no length and
// is not counted), and counts for the scene of the beat it showed. A frame
// is late when it lasts over two frame times of `frameRate` and begins after
// the run's first second, which loading's last step and the first frames'
// shader compiles may take.
struct ScenePace {
  int frames = 0;
  double ms = 0;  // their lengths, summed
  double longestMs = 0;
  int smallestWidth = 0, smallestHeight = 0, largestWidth = 0, largestHeight = 0;
};
struct PaceSummary {
  int frames = 0;
  double ms = 0;
  std::vector<ScenePace> scenes;  // by scene number; frames 0 where none showed
  int late = -1;                  // -1 without a frame rate (--frame-rate 0)
  double longestMs = 0;           // the longest frame after the first second
  double longestBeat = 0;         // the beat it showed
};
PaceSummary SummarizePace(const std::vector<PacedFrame>& frames, const Timeline& timeline, int frameRate);
void PrintPace(const PaceSummary& pace, int frameRate, std::FILE* out);
