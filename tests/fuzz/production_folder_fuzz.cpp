// Fuzz target: production.toml as a maker might write it, read with a small
// shader file and timeline beside it. Every refusal is one printable line,
// and a production that reads writes out to files that read back and write
// out again to the same files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/production_folder.h"

namespace {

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

const std::vector<FolderFile> Beside = {
    {"shaders/a.glsl",
     "#version 410\nuniform float uFlash;\nuniform sampler2D uImages[2];\nout vec4 outColor0;\n"
     "void main() { outColor0 = vec4(uFlash); }\n"},
    {"timeline.toml", "[[scene]]\nlength = 4\npass_list = \"main\"\n"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(ProductionFileByteLimit)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Production read;
  const std::string refusal = ReadProductionText(text, Beside, "fuzz", read);
  if (!refusal.empty()) {
    if (!IsOnePrintableLine(refusal)) Fail("a refusal that is not one printable line", refusal);
    return 0;
  }
  const std::vector<FolderFile> written = ProductionFolderFiles(read);
  Production again;
  const std::string second = ReadProductionText(written[0].text, written, "written", again);
  if (!second.empty()) Fail("a production read, written out, does not read back", second);
  const std::vector<FolderFile> rewritten = ProductionFolderFiles(again);
  if (rewritten.size() != written.size()) Fail("written again, the files differ", "in number");
  for (size_t i = 0; i < written.size(); ++i) {
    if (rewritten[i].path != written[i].path || rewritten[i].text != written[i].text) {
      Fail("written again, a file differs", written[i].path);
    }
  }
  return 0;
}
