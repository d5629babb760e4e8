// The timeline file's reader on any bytes: it refuses with one printable
// line or reads a timeline, and what it reads writes out to a file that
// reads back to the same tables and is written again to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/production.h"
#include "data/timeline_builder.h"
#include "data/timeline_file.h"

namespace {

// One line, and nothing in it a terminal would act on.
bool IsOnePrintableLine(const std::string& line) {
  for (char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return !line.empty();
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(TimelineFileByteLimit)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  PackedTimeline packed;
  const std::string refusal = ReadTimelineText(text, "fuzz.toml", BuiltInGraph(), packed);
  if (!refusal.empty()) {
    if (!IsOnePrintableLine(refusal)) Fail("a refusal that is not one printable line", refusal);
    return 0;
  }
  const std::string written = TimelineText(ViewOf(packed, BuiltInGraph().stringPointers.data()), BuiltInGraph());
  PackedTimeline again;
  const std::string second = ReadTimelineText(written, "written.toml", BuiltInGraph(), again);
  if (!second.empty()) Fail("a timeline read, written out, does not read back", second);
  if (again.sceneBeats != packed.sceneBeats || again.scenePassLists != packed.scenePassLists ||
      again.sceneTracks != packed.sceneTracks || again.trackWords != packed.trackWords) {
    Fail("a timeline written out reads back to other tables", written.substr(0, 200));
  }
  // Floats compared by their bits: -0 and 0 must stay apart.
  if (again.keyPool.size() != packed.keyPool.size() ||
      std::memcmp(again.keyPool.data(), packed.keyPool.data(), 4 * packed.keyPool.size()) != 0) {
    Fail("a key's float changed on the way out and back", written.substr(0, 200));
  }
  if (TimelineText(ViewOf(again, BuiltInGraph().stringPointers.data()), BuiltInGraph()) != written) Fail("written twice, a timeline gives two texts", written.substr(0, 200));
  return 0;
}
