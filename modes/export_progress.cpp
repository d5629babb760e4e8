/*
 * Formats the export's progress and prints it on stderr. StartProgress records the total, whether
 * stderr is a terminal and the start time; ReportProgress, after each frame, redraws the line in
 * place on a terminal or otherwise prints a plain line when enough seconds have passed;
 * EndProgress ends the terminal's line.
 */
#include "modes/export_progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace {

using Clock = WallClock;
constexpr int TerminalBarWidth = 24;
constexpr double SecondsBetweenLogLines = 5;

std::string Duration(double seconds) {
  // Rounded to whole seconds, with hours only from 3600 on: 4032 s reads "1:07:12", 67 s reads
  // "1:07".
  const long total = long(std::lround(seconds));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

std::string ProgressLine(int64_t done, int64_t total, double seconds, int barWidth) {
  std::string line;
  if (barWidth > 0) {
    // Integer division: 123 done of 9800 with a width of 24 fills 123 * 24 / 9800 = 0 cells; a
    // total of 0 draws the bar full.
    const int filled = total > 0 ? int(done * barWidth / total) : barWidth;
    line = "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '.') + "]  ";
  }
  line += std::to_string(done) + "/" + std::to_string(total) + " frames";
  if (done > 0 && seconds > 0) {
    const double rate = double(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "  %.3g fps  ", rate);
    // Time left is the remaining frames at the rate so far: 123 frames in 51.25 s is 2.4 fps, and
    // 9677 / 2.4 = 4032 s reads "1:07:12".
    line += text + Duration(double(total - done) / rate) + " left";
  } else {
    line += "  -- fps  -- left";
  }
  return line;
}

ProgressReport StartProgress(int64_t total) {
  ProgressReport report;
  report.total = total;
  report.terminal = isatty(STDERR_FILENO) == 1;
  report.start = report.lastLine = Clock::now();
  return report;
}

void ReportProgress(ProgressReport& report, int64_t done) {
  const double seconds = SecondsSince(report.start);
  if (report.terminal) {
    // Clear to the end of the line: the new line may be shorter.
    std::fprintf(stderr, "\r%s\033[K", ProgressLine(done, report.total, seconds, TerminalBarWidth).c_str());
    std::fflush(stderr);
    return;
  }
  // The last frame, done == total, is always printed, however recent the previous line.
  if (SecondsSince(report.lastLine) < SecondsBetweenLogLines && done < report.total) return;
  report.lastLine = Clock::now();
  std::fprintf(stderr, "beatmarch: %s\n", ProgressLine(done, report.total, seconds, 0).c_str());
}

void EndProgress(ProgressReport& report, int64_t) {
  if (report.terminal) std::fprintf(stderr, "\n");
}
