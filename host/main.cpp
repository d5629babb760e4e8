// beatmarch: a real-time audiovisual demo. See host/entry_point.h for the
// demo's life, host/offline.h for the display-free modes.
#include <cstdio>
#include <string>

#include "host/command_line.h"
#include "host/dev_mode.h"
#include "host/entry_point.h"
#include "host/export.h"
#include "host/offline.h"
#include "platform/output_file.h"

namespace {

// Files the run will write are checked before anything loads: a path that
// cannot take its file is a bad command line, found before a long render.
bool OutputPathsUsable(const Options& options) {
  const struct {
    const char* option;
    bool used;
    const std::string& path;
  } outputs[] = {{"--out", options.mode == RunMode::Frame, options.out},
                 {"--profile-csv", options.profile && !options.profileCsv.empty(), options.profileCsv}};
  if (options.mode == RunMode::Export) {
    if (const std::string problem = ExportOutputProblem(options.exportOut); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: --export: %s: %s\n", options.exportOut.c_str(), problem.c_str());
      return false;
    }
  }
  for (const auto& output : outputs) {
    if (!output.used) continue;
    const std::string problem = OutputPathProblem(output.path);
    if (problem.empty()) continue;
    std::fprintf(stderr, "beatmarch: %s: %s\n", output.option, problem.c_str());
    return false;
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
    case RunMode::Demo: break;
  }
  return RunDemo(parsed.options);
}
