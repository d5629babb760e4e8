// beatmarch: a real-time audiovisual demo. See host/entry_point.h for the
// demo's life, host/offline.h for the display-free modes.
#include "host/command_line.h"
#include "host/entry_point.h"
#include "host/offline.h"

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.exitCode >= 0) return parsed.exitCode;
  switch (parsed.options.mode) {
    case RunMode::Frame: return RenderFrameToPng(parsed.options);
    case RunMode::Tracks: return PrintTracks(parsed.options);
    case RunMode::Demo: break;
  }
  return RunDemo(parsed.options);
}
