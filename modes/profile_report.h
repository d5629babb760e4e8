// The --profile report: per scene (and the precalc frame), the GPU time of
// every pass drawn, mean and worst, with its share of the frame, and the
// host's CPU time per frame. Passes, programs and targets go by number and
// name (data/graph_names.h). The same figures go to a CSV file on request,
// whose name columns follow the numeric ones.
#pragma once
#include <cstdio>
#include <string>

struct Options;
struct PassProfiler;
struct RenderState;
struct Timeline;

// Every mode's use of it: before loading, the profiler is set to time every
// frame from the precalc frame on when the options ask for --profile; at the
// end of the run, the outstanding queries are read, the table printed on
// stdout and the CSV written. False, with one line on stderr, when the CSV
// could not be written.
void ProfileWhenAsked(RenderState& render, const Options& options);
bool ReportWhenAsked(const RenderState& render, const Options& options);

void PrintProfile(const PassProfiler& profiler, const Timeline& timeline, std::FILE* out);
// One row per pass, per scene: the whole file or none of it. False with the
// cause in `error`.
bool WriteProfileCsv(const PassProfiler& profiler, const std::string& path, std::string& error);
