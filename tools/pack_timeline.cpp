// Build step: packs the readable timeline of data/timeline_source.cpp into the
// compiled-in tables. Usage: pack_timeline OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "data/timeline_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pack_timeline OUTPUT.cpp\n");
    return 2;
  }
  std::string error;
  const PackedTimeline packed = PackTimeline(ProductionScenes(), error);
  if (!error.empty()) {
    std::fprintf(stderr, "pack_timeline: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << PackedTimelineSource(packed);
  if (!out) {
    std::fprintf(stderr, "pack_timeline: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
