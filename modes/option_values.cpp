#include "modes/option_values.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Far beyond any driver's texture limit; the driver's own limit is checked
// once a context exists.
constexpr int LargestSide = 65536;
constexpr double SlowestSpeed = 0.01, FastestSpeed = 1000;
constexpr int MostFramesPerSecond = 1000;
constexpr int MostFrameRate = 240;
constexpr int MostShards = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string OutsideTimeline(const std::string& option, const std::string& text, double endBeat) {
  char range[64];
  std::snprintf(range, sizeof range, " lies outside the timeline (0 to %g)", endBeat);
  return option + ": beat " + text + range;
}

// Digits only, at most `maxDigits` of them; the caller checks the range.
bool ParseWholeNumber(const std::string& text, size_t maxDigits, int& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  value = std::atoi(text.c_str());
  return true;
}

bool ParseSide(const std::string& text, int& side) {
  return ParseWholeNumber(text, 5, side) && side >= 1 && side <= LargestSide;
}

std::string NotADecimal(const std::string& option, const std::string& text) {
  return option + ": \"" + Printable(text) + "\" is not a plain decimal number";
}

// The length of the UTF-8 sequence at text[i] when it encodes a printable
// character, else 0: C0 and C1 controls, DEL, and sequences that are not
// UTF-8 (overlong, surrogates, past U+10FFFF, cut short) are not.
size_t PrintableSequence(const std::string& text, size_t i) {
  const auto byte = [&text](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
  const unsigned lead = byte(i), second = byte(i + 1);
  if (lead >= 0x20 && lead < 0x7f) return 1;
  const size_t length = lead < 0xc2 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
  }
  const bool refused = (lead == 0xc2 && second < 0xa0) || (lead == 0xe0 && second < 0xa0) ||
                       (lead == 0xed && second >= 0xa0) || (lead == 0xf0 && second < 0x90) ||
                       (lead == 0xf4 && second >= 0x90);
  return refused ? 0 : length;
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseSide(text.substr(0, x), width) && ParseSide(text.substr(x + 1), height);
}

std::string VideoContainer(const std::string& path) {
  const struct {
    const char* ending;
    const char* container;
  } videos[] = {{".mp4", "mp4"}, {".mkv", "matroska"}};
  for (const auto& video : videos) {
    const size_t length = std::strlen(video.ending);
    if (path.size() <= length) continue;
    std::string tail = path.substr(path.size() - length);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (tail == video.ending) return video.container;
  }
  return "";
}

bool IsVideoName(const std::string& path) { return !VideoContainer(path).empty(); }

std::string Printable(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const size_t length = PrintableSequence(text, i);
    if (length > 0) {
      shown.append(text, i, length);
      i += length;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
    shown += escape;
    ++i;
  }
  return shown;
}

bool ParseShard(const std::string& text, int& index, int& count) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int i = 0, n = 0;
  if (!ParseWholeNumber(text.substr(0, slash), 6, i) || !ParseWholeNumber(text.substr(slash + 1), 6, n)) return false;
  if (n < 1 || n > MostShards || i < 1 || i > n) return false;
  index = i;
  count = n;
  return true;
}

bool ParseDecimal(const std::string& text, double& value) {
  size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') ++i;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (digits == 0 || i != text.size()) return false;
  // Plain digits cannot be misread; a value too large to hold becomes
  // infinite and fails the caller's range check, one too small becomes 0.
  value = std::strtod(text.c_str(), nullptr);
  if (value == 0) value = 0;  // -0 is 0
  return true;
}

std::string CheckSize(const std::string& option, const std::string& text, int& width, int& height) {
  if (ParseSize(text, width, height)) return "";
  return option + ": \"" + Printable(text) + "\" is not WxH with two whole numbers from 1 to 65536";
}

std::string CheckBeat(const std::string& option, const std::string& text, double endBeat, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  // The engine counts beats in 32-bit floats: 407.99999 becomes 408, past the end.
  if (beat < 0 || float(beat) >= float(endBeat)) return OutsideTimeline(option, text, endBeat);
  return "";
}

std::string CheckEndBeat(const std::string& option, const std::string& text, double endBeat, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  if (beat <= 0 || beat > endBeat) return OutsideTimeline(option, text, endBeat);
  return "";
}

std::string CheckFps(const std::string& option, const std::string& text, int& fps) {
  if (!ParseWholeNumber(text, 4, fps)) return option + ": \"" + Printable(text) + "\" is not a whole number";
  if (fps < 1 || fps > MostFramesPerSecond) return option + ": " + text + " lies outside 1 to 1000";
  return "";
}

std::string CheckFrameRate(const std::string& option, const std::string& text, int& rate) {
  if (!ParseWholeNumber(text, 4, rate)) return option + ": \"" + Printable(text) + "\" is not a whole number";
  if (rate > MostFrameRate) return option + ": " + text + " lies outside 0 (off) to 240";
  return "";
}

std::string CheckSpeed(const std::string& option, const std::string& text, double& speed) {
  if (!ParseDecimal(text, speed)) return NotADecimal(option, text);
  if (speed < SlowestSpeed || speed > FastestSpeed) return option + ": " + text + " lies outside 0.01 to 1000";
  return "";
}
