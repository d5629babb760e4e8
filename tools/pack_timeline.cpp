// Build step: packs the readable timeline of data/timeline_source.cpp, or a
// timeline file (docs/timeline.md) in its place, into the compiled-in tables.
//
//   pack_timeline OUTPUT.cpp [TIMELINE.toml]   the tables, as C++ source
//   pack_timeline --toml OUTPUT.toml           data/timeline_source.cpp as a
//                                              timeline file, to edit
#include <cstdio>
#include <cstring>
#include <string>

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
  if (argc == 3 && !toml) {
    error = ReadTimelineFile(argv[2], packed);
  } else {
    packed = PackTimeline(ProductionScenes(), error);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "pack_timeline: %s\n", error.c_str());
    return 1;
  }
  if (toml) return Write(argv[2], TimelineText(ViewOf(packed))) ? 0 : 1;
  return Write(argv[1], argc == 3 ? PackedTimelineSource(packed, argv[2]) : PackedTimelineSource(packed)) ? 0 : 1;
}
