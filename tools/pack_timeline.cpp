// Build step: packs the readable timeline of data/timeline_source.cpp, or a
// timeline file (docs/timeline.md) in its place, into the compiled-in tables.
//
//   pack_timeline OUTPUT.cpp [TIMELINE.toml]   the tables, as C++ source
//   pack_timeline --toml OUTPUT.toml           data/timeline_source.cpp as a
//                                              timeline file, to edit
#include <cstdio>
#include <cstring>
#include <string>

#include "data/production.h"
#include "data/string_table.h"
#include "data/timeline_builder.h"
#include "data/timeline_file.h"
#include "platform/output_file.h"

namespace {

// Whole or not at all, as the program's own outputs: a build stopped midway
// leaves no half-written source behind, and a link named stays a link.
bool Write(const char* path, const std::string& text) {
  std::string error;
  const bool written = WriteFileWhole(
      path,
      [&](std::FILE* file, std::string&) {
        // A short write leaves the stream's error, which the close reports with its cause.
        std::fwrite(text.data(), 1, text.size(), file);
        return true;
      },
      error);
  if (!written) std::fprintf(stderr, "pack_timeline: %s\n", error.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const bool toml = argc == 3 && std::strcmp(argv[1], "--toml") == 0;
  const bool pack = (argc == 2 || argc == 3) && argv[1][0] != '-';
  if (!toml && !pack) {
    std::fprintf(stderr, "usage: pack_timeline OUTPUT.cpp [TIMELINE.toml] | pack_timeline --toml OUTPUT.toml\n");
    return 2;
  }
  std::string error;
  PackedTimeline packed;
  Production demo = BuiltInGraph();
  RefreshViews(demo);
  if (argc == 3 && !toml) {
    error = ReadTimelineFile(argv[2], demo, packed);
    // The packed tables name their uniforms by the built-in string table's
    // numbers, which holds only the names the demo's tracks drive.
    for (size_t w = 0; error.empty() && w < packed.trackWords.size(); w += TrackWords) {
      const int32_t name = TrackUniform(&packed.trackWords[w]);
      if (name >= StringCount) {
        error = std::string(argv[2]) + ": drives " + demo.strings[size_t(name)] +
                ", which the demo's string table has no name for; play it with --timeline instead of building it in";
      }
    }
  } else {
    packed = PackTimeline(ProductionScenes(), demo, error);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "pack_timeline: %s\n", error.c_str());
    return 1;
  }
  if (toml) return Write(argv[2], TimelineText(ViewOf(packed, demo.stringPointers.data()), demo)) ? 0 : 1;
  return Write(argv[1], argc == 3 ? PackedTimelineSource(packed, argv[2]) : PackedTimelineSource(packed)) ? 0 : 1;
}
