// The --profile report: per scene (and the precalc frame), the GPU time of
// every pass drawn, mean and worst, with its share of the frame, and the
// host's CPU time per frame. The same figures go to a CSV file on request.
#pragma once
#include <cstdio>
#include <string>

struct Options;
struct PassProfiler;
struct Timeline;

// What --profile asks for at the end of a run: the outstanding queries read,
// the table on stdout, the CSV written. False, with one line on stderr, if
// the CSV could not be written.
bool ReportProfile(PassProfiler& profiler, const Timeline& timeline, const Options& options);

void PrintProfile(const PassProfiler& profiler, const Timeline& timeline, std::FILE* out);
// One row per pass, per scene: the whole file or none of it. False with the
// cause in `error`.
bool WriteProfileCsv(const PassProfiler& profiler, const std::string& path, std::string& error);
