// What an export folder holds, on any bytes: a manifest is read or refused
// with its cause, and one read is written back to the same settings; a
// frame's first and last bytes are judged without reading past them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modes/export_folder.h"
#include "platform/png_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ExportSettings settings;
  if (ParseManifest(text, settings).empty()) {
    ExportSettings again;
    if (!ParseManifest(ManifestText(settings), again).empty() || !SameSettings(again, settings) ||
        again.timeline != settings.timeline) {
      std::abort();
    }
  }
  // The head and tail in buffers of just their sizes, so that a read past
  // them is caught.
  if (size >= 36) {
    const std::vector<uint8_t> head(data, data + 24), tail(data + size - 12, data + size);
    const int width = int(data[24]) + 1, height = int(data[25]) + 1;
    IsCompletePng(head.data(), tail.data(), int64_t(size), width, height);
  }
  PartialFrameIndex(text);
  return 0;
}
