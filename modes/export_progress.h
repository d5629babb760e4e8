// The export's progress on stderr. On a terminal one line redrawn in place:
// a bar, frames done of total, frames per second and the time left. Without a
// terminal (a log, a batch job) a plain line every few seconds instead.
#pragma once
#include <cstdint>
#include <string>

#include "platform/wall_clock.h"

// "[#########...........]  123/9800 frames  2.4 fps  1:07:12 left"; the
// rate and the time left read "--" until a frame is done.
std::string ProgressLine(int64_t done, int64_t total, double seconds, int barWidth);

struct ProgressReport {
  int64_t total = 0;
  bool terminal = false;
  WallClock::time_point start;
  WallClock::time_point lastLine;
};

ProgressReport StartProgress(int64_t total);
// After each frame: redraws the line on a terminal, or prints one when a few
// seconds have passed since the last.
void ReportProgress(ProgressReport& report, int64_t done);
// Ends the line on a terminal.
void EndProgress(ProgressReport& report, int64_t done);
