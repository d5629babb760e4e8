// beatmarch: a real-time audiovisual demo. See modes/player.h for the
// demo's life, the other headers of modes/ for the rest.
#include <cstdio>
#include <iterator>
#include <string>

#include "cli/command_line.h"
#include "data/printable.h"
#include "modes/dev_mode.h"
#include "modes/player.h"
#include "modes/export.h"
#include "modes/frame_to_png.h"
#include "modes/new_production.h"
#include "modes/production_out.h"
#include "modes/timeline_out.h"
#include "modes/track_values.h"
#include "platform/output_file.h"

namespace {

// Files the run will write are checked before anything loads: a path that
// cannot take its file is a bad command line, found before a long render.
// So are two outputs on one path, which would leave only the one written
// last.
bool OutputPathsUsable(const Options& options) {
  const struct {
    const char* option;
    bool used;
    const std::string& path;
    std::string (*problem)(const std::string& path);
    bool named;  // the problem's words start from the path
  } outputs[] = {{"--export", options.mode == RunMode::Export, options.exportOut, ExportOutputProblem, true},
                 {"--out", options.mode == RunMode::Frame, options.out, OutputPathProblem, false},
                 {"--profile-csv", options.profile && !options.profileCsv.empty(), options.profileCsv,
                  OutputPathProblem, false},
                 {"--timeline-out", options.mode == RunMode::TimelineOut, options.timelineOut, OutputPathProblem,
                  false}};
  for (const auto& output : outputs) {
    if (!output.used) continue;
    const std::string problem = output.problem(output.path);
    if (problem.empty()) continue;
    std::fprintf(stderr, "beatmarch: %s: %s%s\n", output.option, output.named ? (Printable(output.path) + ": ").c_str() : "",
                 problem.c_str());
    return false;
  }
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i].used || !outputs[j].used || !SameOutput(outputs[i].path, outputs[j].path)) continue;
      std::fprintf(stderr, "beatmarch: %s and %s both name %s; give each its own file\n", outputs[i].option,
                   outputs[j].option, Printable(outputs[j].path).c_str());
      return false;
    }
  }
  // Nor may an output replace a file the run reads: a hand-written timeline
  // would be lost, comments and all.
  const struct {
    const char* option;
    bool used;
    const std::string& path;
  } inputs[] = {{"--timeline", !options.timelineFile.empty(), options.timelineFile},
                {"--music", options.mode == RunMode::Demo || options.mode == RunMode::Dev ||
                                options.mode == RunMode::Export,
                 options.music}};
  for (const auto& input : inputs) {
    for (const auto& output : outputs) {
      if (!input.used || !output.used || !SameOutput(input.path, output.path)) continue;
      std::fprintf(stderr, "beatmarch: %s would write over %s's file %s; give it another name\n", output.option,
                   input.option, Printable(input.path).c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.exitCode >= 0) return parsed.exitCode;
  if (!OutputPathsUsable(parsed.options)) return 2;
  switch (parsed.options.mode) {
    case RunMode::Frame: return RenderFrameToPng(parsed.options);
    case RunMode::Tracks: return PrintTracks(parsed.options);
    case RunMode::Export: return RunExport(parsed.options);
    case RunMode::Dev: return RunDevMode(parsed.options);
    case RunMode::TimelineOut: return WriteTimelineOut(parsed.options);
    case RunMode::ProductionOut: return WriteProductionOut(parsed.options);
    case RunMode::New: return WriteNewProduction(parsed.options);
    case RunMode::Demo: break;
  }
  return RunPlayer(parsed.options);
}
