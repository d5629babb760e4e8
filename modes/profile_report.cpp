/*
 * Turns the pass profiler's timings and a playing run's frame list into reports. There is a text
 * table for each frame group (precalc, then each scene) with every pass's GPU time, a CSV with the
 * same rows plus whole-frame GPU and host CPU lines, and a pace summary. ProfileWhenAsked attaches
 * one static profiler to the render state before playing; ReportWhenAsked then finishes it, prints
 * the table and writes the CSV. SummarizePace and PrintPace do not use the profiler; they read
 * only the noted frames.
 */
#include "modes/profile_report.h"

#include "data/production.h"
#include "graph/pass_profiler.h"
#include "graph/render_state.h"
#include "modes/options.h"
#include "platform/output_file.h"
#include "timeline/timeline.h"

namespace {

std::string GroupName(const Timeline& timeline, int group) {
  if (group == PrecalcGroup) return "precalc";
  // Scene groups follow the precalc one, offset by one: group 3 is scene 2, whose start and end
  // beats sit at sceneBeats[4] and sceneBeats[5].
  const int scene = group - 1;
  char text[64];
  // %g drops trailing zeros, giving e.g. "scene 2 (beats 16 to 32)"; snprintf cuts longer text to
  // fit the 64 bytes.
  std::snprintf(text, sizeof text, "scene %d (beats %g to %g)", scene, double(timeline.sceneBeats[2 * scene]),
                double(timeline.sceneBeats[2 * scene + 1]));
  return text;
}

// "1280x720", or "192x108 to 1280x720" where playing rendered smaller.
std::string SizesText(int smallestWidth, int smallestHeight, int largestWidth, int largestHeight) {
  const auto size = [](int width, int height) { return std::to_string(width) + "x" + std::to_string(height); };
  const std::string largest = size(largestWidth, largestHeight);
  if (smallestWidth == largestWidth && smallestHeight == largestHeight) return largest;
  return size(smallestWidth, smallestHeight) + " to " + largest;
}

// A percentage that is 0 when the whole is not positive, so an empty group never divides by zero:
// 2 ms of 8 ms gives 25.
double Share(double partMs, double wholeMs) { return wholeMs > 0 ? 100.0 * partMs / wholeMs : 0; }

}  // namespace

void PrintProfile(const PassProfiler& profiler, const Production& production, const Timeline& timeline, std::FILE* out) {
  std::fprintf(out, "profile: GPU time of every pass (GL timer queries) and the host's CPU time per frame, in ms\n");
  for (size_t g = 0; g < profiler.groups.size(); ++g) {
    const FrameGroupStats& group = profiler.groups[g];
    // A group that timed no frame prints nothing.
    if (group.gpu.count == 0) continue;
    const double frameMs = group.gpu.MeanMs();
    // The host CPU share is of the GPU and CPU means added together: 2 ms GPU and 0.5 ms CPU give
    // 20%.
    std::fprintf(out, "\n%s: %lld frames at %s, GPU %.3f mean, %.3f worst; host CPU %.3f mean, %.3f worst (%.2f%%)\n",
                 GroupName(timeline, int(g)).c_str(), static_cast<long long>(group.gpu.count),
                 SizesText(group.smallestWidth, group.smallestHeight, group.largestWidth, group.largestHeight).c_str(),
                 frameMs, group.gpu.worstMs, group.hostCpu.MeanMs(), group.hostCpu.worstMs,
                 Share(group.hostCpu.MeanMs(), frameMs + group.hostCpu.MeanMs()));
    std::fprintf(out, "  %-38s %-34s %-22s %10s %10s %7s\n", "pass", "program", "target", "mean", "worst", "share");
    // Pass numbers index production.passes; a pass that did not run in this group is left out, and
    // its share is of the group's mean frame GPU time.
    for (int pass = 0; pass < PassCountOf(production); ++pass) {
      const TimeStats& stats = group.passes[pass];
      if (stats.count == 0) continue;
      const ProductionPass& row = production.passes[size_t(pass)];
      const int program = row.program, target = row.target;
      std::fprintf(out, "  %4d %-33s %3d %-30s %3d %-18s %10.3f %10.3f %6.2f%%\n", pass, row.name.c_str(), program,
                   production.programs[size_t(program)].name.c_str(), target,
                   production.targets[size_t(target)].name.c_str(), stats.MeanMs(), stats.worstMs,
                   Share(stats.MeanMs(), frameMs));
    }
  }
}

bool WriteProfileCsv(const PassProfiler& profiler, const Production& production, const std::string& path,
                     std::string& error) {
  return WriteFileWhole(
      path,
      [&](std::FILE* file, std::string&) {
        std::fprintf(file,
                     "group,scene,row,pass,program,target,frames,mean_ms,worst_ms,share_percent,"
                     "pass_name,program_name,target_name\n");
        for (size_t g = 0; g < profiler.groups.size(); ++g) {
          const FrameGroupStats& group = profiler.groups[g];
          if (group.gpu.count == 0) continue;
          // The precalc name carries its own trailing comma, so both forms fill the group and
          // scene columns: "precalc," leaves scene empty, and "scene,2" fills it.
          const std::string name = g == PrecalcGroup ? "precalc," : "scene," + std::to_string(g - 1);
          const double frameMs = group.gpu.MeanMs();
          // `what` fills the row column; with pass < 0 (the frame_gpu and host_cpu lines), the
          // pass, program and target columns and the three name columns stay empty.
          const auto row = [&](const char* what, int pass, const TimeStats& stats, double share) {
            if (pass < 0) {
              std::fprintf(file, "%s,%s,,,,", name.c_str(), what);
            } else {
              std::fprintf(file, "%s,%s,%d,%d,%d,", name.c_str(), what, pass, int(production.passes[size_t(pass)].program),
                           int(production.passes[size_t(pass)].target));
            }
            std::fprintf(file, "%lld,%.6f,%.6f,%.4f,", static_cast<long long>(stats.count), stats.MeanMs(),
                         stats.worstMs, share);
            if (pass < 0) {
              std::fprintf(file, ",,\n");
            } else {
              const ProductionPass& passRow = production.passes[size_t(pass)];
              // The names hold no separator or quote (the production's reader sees to it).
              std::fprintf(file, "%s,%s,%s\n", passRow.name.c_str(),
                           production.programs[size_t(passRow.program)].name.c_str(),
                           production.targets[size_t(passRow.target)].name.c_str());
            }
          };
          // The frame's GPU line is the whole frame, hence 100; the host CPU line uses the same
          // sum as the printed table.
          row("frame_gpu", -1, group.gpu, 100.0);
          row("host_cpu", -1, group.hostCpu, Share(group.hostCpu.MeanMs(), frameMs + group.hostCpu.MeanMs()));
          for (int pass = 0; pass < PassCountOf(production); ++pass) {
            if (group.passes[pass].count > 0) {
              row("pass", pass, group.passes[pass], Share(group.passes[pass].MeanMs(), frameMs));
            }
          }
        }
        return true;
      },
      error);
}

PaceSummary SummarizePace(const std::vector<PacedFrame>& frames, const Timeline& timeline, int frameRate) {
  PaceSummary pace;
  // One row for each scene of the timeline; a frame at no scene counts only in the totals.
  pace.scenes.resize(size_t(timeline.sceneCount));
  // Setting late only when there is a frame rate is what lets PrintPace, which tests late >= 0,
  // decide whether to print the late count.
  if (frameRate > 0) pace.late = 0;
  // A frame is late when it takes more than two frame times: at 60 frames a second, more than 33.3
  // ms.
  const double lateMs = frameRate > 0 ? 2000.0 / frameRate : 0;
  // A frame's time is the gap to the next frame's start, so the last frame noted is never counted,
  // and fewer than two frames give an empty summary.
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const PacedFrame& frame = frames[i];
    const double ms = frames[i + 1].startMs - frame.startMs;
    pace.frames += 1;
    pace.ms += ms;
    // Frames starting within the first second after the first frame are left out of the late count
    // and the longest frame, but they still count in the totals and scene rows.
    if (frame.startMs - frames[0].startMs >= 1000) {
      if (frameRate > 0 && ms > lateMs) pace.late += 1;
      if (ms > pace.longestMs) {
        pace.longestMs = ms;
        pace.longestBeat = frame.beat;
      }
    }
    // The scene is found at the frame's beat, taken as a float; a negative scene means the beat
    // lies in no scene.
    const int32_t scene = FindScene(timeline, float(frame.beat)).scene;
    if (scene < 0) continue;
    ScenePace& row = pace.scenes[size_t(scene)];
    const bool first = row.frames == 0;
    row.frames += 1;
    row.ms += ms;
    if (ms > row.longestMs) row.longestMs = ms;
    // Sizes are compared by pixel count, and the first frame of a scene sets both the smallest and
    // the largest.
    if (first || frame.width * frame.height < row.smallestWidth * row.smallestHeight) {
      row.smallestWidth = frame.width;
      row.smallestHeight = frame.height;
    }
    if (first || frame.width * frame.height > row.largestWidth * row.largestHeight) {
      row.largestWidth = frame.width;
      row.largestHeight = frame.height;
    }
  }
  return pace;
}

void PrintPace(const PaceSummary& pace, int frameRate, std::FILE* out) {
  // Frames a second: 120 frames in 2000 ms gives 60, and no elapsed time gives 0.
  const auto rate = [](int frames, double ms) { return ms > 0 ? 1000.0 * frames / ms : 0.0; };
  std::fprintf(out, "\npace: %d frames in %.1f s, %.1f frames a second", pace.frames, pace.ms / 1000,
               rate(pace.frames, pace.ms));
  if (pace.late >= 0) {
    std::fprintf(out, "; after the first second, %d frames over two frame times of %d a second (%.1f ms)", pace.late,
                 frameRate, 2000.0 / frameRate);
  }
  if (pace.longestMs > 0) std::fprintf(out, "; the longest %.1f ms, at beat %.1f", pace.longestMs, pace.longestBeat);
  std::fprintf(out, "\n  %5s %7s %14s %12s  %s\n", "scene", "frames", "frames a sec", "longest ms", "rendered at");
  // A scene where no frame was timed is skipped.
  for (size_t scene = 0; scene < pace.scenes.size(); ++scene) {
    const ScenePace& row = pace.scenes[scene];
    if (row.frames == 0) continue;
    std::fprintf(out, "  %5zu %7d %14.1f %12.1f  %s\n", scene, row.frames, rate(row.frames, row.ms), row.longestMs,
                 SizesText(row.smallestWidth, row.smallestHeight, row.largestWidth, row.largestHeight).c_str());
  }
}

void ProfileWhenAsked(RenderState& render, const Options& options) {
  if (!options.profile) return;
  // One run profiles one engine.
  static PassProfiler profiler;
  // This reads render.timeline, which must be set first; OpenPlayer sets it before this call.
  InitProfiler(profiler, render.timeline->sceneCount);
  render.profiler = &profiler;
}

bool ReportWhenAsked(const RenderState& render, const Options& options) {
  // With no profiler attached (no --profile) there is nothing to report, and the result is
  // success.
  if (!render.profiler) return true;
  PassProfiler& profiler = *render.profiler;
  FinishProfile(profiler);
  PrintProfile(profiler, *render.production, *render.timeline, stdout);
  // Flushed here because the caller ends the process soon after; ClosePlayer calls ExitProcess.
  std::fflush(stdout);
  if (options.profileCsv.empty()) return true;
  std::string error;
  // A failed CSV write returns false after one line on stderr, and ClosePlayer turns that into
  // exit code 1.
  if (WriteProfileCsv(profiler, *render.production, options.profileCsv, error)) return true;
  std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
  return false;
}
