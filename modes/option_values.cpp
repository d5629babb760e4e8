#include "modes/option_values.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/printable.h"
#include "engine/governor.h"

namespace {

// Far beyond any driver's texture limit; the driver's own limit is checked
// once a context exists.
constexpr int LargestSide = 65536;
constexpr double SlowestSpeed = 0.01, FastestSpeed = 1000;
constexpr int MostFramesPerSecond = 1000;
constexpr int MostFrameRate = 240;
constexpr int MostShards = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string TimelineRange(double endBeat) {
  char range[64];
  std::snprintf(range, sizeof range, "the timeline (0 to %g)", endBeat);
  return range;
}

std::string OutsideTimeline(const std::string& option, const std::string& text, double endBeat) {
  return option + ": beat " + ShownInput(text) + " lies outside " + TimelineRange(endBeat);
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

// An integer of any length with an optional minus sign, held at +-10^9 where
// it goes past (that is outside every range the options take), so that a
// number too large and a negative one are told as out of range, not as
// something that is no number.
bool ParseInteger(const std::string& text, long long& value) {
  const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == digits) return false;
  long long magnitude = 0;
  for (size_t i = digits; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), 1000000000LL);
  }
  value = digits ? -magnitude : magnitude;
  return true;
}

// A whole number from `least` to `most`; the one line that says what is wrong otherwise.
std::string CheckWholeNumber(const std::string& option, const std::string& text, int least, int most,
                             const std::string& range, int& value) {
  long long read = 0;
  if (!ParseInteger(text, read)) return option + ": \"" + ShownInput(text) + "\" is not a whole number";
  if (read < least || read > most) return option + ": " + ShownInput(text) + " lies outside " + range;
  value = int(read);
  return "";
}

bool ParseSide(const std::string& text, int& side) {
  return ParseWholeNumber(text, 5, side) && side >= 1 && side <= LargestSide;
}

std::string NotADecimal(const std::string& option, const std::string& text) {
  return option + ": \"" + ShownInput(text) + "\" is not a plain decimal number";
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
  return option + ": \"" + ShownInput(text) + "\" is not WxH with two whole numbers from 1 to 65536";
}

std::string CheckBeat(const std::string& option, const std::string& text, double endBeat, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  if (beat < 0 || beat >= endBeat) return OutsideTimeline(option, text, endBeat);
  // The engine counts beats in 32-bit floats: 407.99999 becomes 408, past the end.
  if (float(beat) >= float(endBeat)) {
    char rounded[64];
    std::snprintf(rounded, sizeof rounded, "%g", double(float(beat)));
    return option + ": beat " + ShownInput(text) + " is " + rounded + " in the engine's 32-bit floats, past the end of " +
           TimelineRange(endBeat);
  }
  return "";
}

std::string CheckEndBeat(const std::string& option, const std::string& text, double endBeat, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  if (beat <= 0 || beat > endBeat) return OutsideTimeline(option, text, endBeat);
  return "";
}

std::string CheckFps(const std::string& option, const std::string& text, int& fps) {
  return CheckWholeNumber(option, text, 1, MostFramesPerSecond, "1 to 1000", fps);
}

std::string CheckFrameRate(const std::string& option, const std::string& text, int& rate) {
  return CheckWholeNumber(option, text, 0, MostFrameRate, "0 (off) to 240", rate);
}

std::string CheckLevel(const std::string& option, const std::string& text, double& scale) {
  if (!ParseDecimal(text, scale)) return NotADecimal(option, text);
  if (scale < SmallestLevelScale || scale > 1) return option + ": " + text + " lies outside 0.15 to 1";
  return "";
}

std::string CheckSpeed(const std::string& option, const std::string& text, double& speed) {
  if (!ParseDecimal(text, speed)) return NotADecimal(option, text);
  if (speed < SlowestSpeed || speed > FastestSpeed) return option + ": " + text + " lies outside 0.01 to 1000";
  return "";
}
