// The options' values on any text, as the command line and the browser's
// address give them: every check accepts a value in its range or says why
// not in one printable line, and a quoted input is shown printable and cut.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/printable.h"
#include "modes/option_values.h"

namespace {

void ExpectOnePrintableLine(const std::string& line) {
  for (char c : line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) std::abort();
  }
  // An option's name, a few words and the value cut to its length.
  if (line.size() > 200 + 4 * ShownInputLength) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int width = 0, height = 0, fps = 0, rate = 0;
  double beat = 0, speed = 0;
  std::string problem = CheckSize("--size", text, width, height);
  if (problem.empty() && (width < 1 || height < 1 || width > 65536 || height > 65536)) std::abort();
  ExpectOnePrintableLine(problem);
  problem = CheckBeat("--frame", text, 408, beat);
  if (problem.empty() && !(beat >= 0 && float(beat) < 408.0f)) std::abort();
  ExpectOnePrintableLine(problem);
  problem = CheckEndBeat("--to", text, 408, beat);
  if (problem.empty() && !(beat > 0 && beat <= 408)) std::abort();
  ExpectOnePrintableLine(problem);
  problem = CheckFps("--fps", text, fps);
  if (problem.empty() && (fps < 1 || fps > 1000)) std::abort();
  ExpectOnePrintableLine(problem);
  problem = CheckFrameRate("--frame-rate", text, rate);
  if (problem.empty() && (rate < 0 || rate > 240)) std::abort();
  ExpectOnePrintableLine(problem);
  problem = CheckSpeed("--speed", text, speed);
  if (problem.empty() && !(speed >= 0.01 && speed <= 1000)) std::abort();
  ExpectOnePrintableLine(problem);
  int index = 0, count = 0;
  if (ParseShard(text, index, count) && !(index >= 1 && index <= count)) std::abort();
  ExpectOnePrintableLine(ShownInput(text));
  return 0;
}
