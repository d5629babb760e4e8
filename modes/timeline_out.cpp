#include "modes/timeline_out.h"

#include <cstdio>
#include <string>

#include "data/timeline_file.h"
#include "modes/options.h"
#include "platform/output_file.h"

int WriteTimelineOut(const Options& options) {
  const std::string text = TimelineText(*options.timeline, *options.production);
  std::string error;
  const bool written = WriteFileWhole(
      options.timelineOut,
      [&](std::FILE* file, std::string&) {
        // A short write leaves the stream's error, which the close reports with its cause.
        std::fwrite(text.data(), 1, text.size(), file);
        return true;
      },
      error);
  if (written) return 0;
  std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
  return 1;
}
