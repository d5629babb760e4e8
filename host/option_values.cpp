/*
 * Reads option values from text with strict hand-written checks, so every caller accepts exactly
 * the same forms. Whole numbers are digits only, capped in length before atoi so they cannot
 * overflow an int, then range-checked. Decimals are scanned character by character before strtod
 * sees them. Each Check function wraps a parser and turns a failure into one line naming the
 * option. A start beat must lie in [0, 408) as the engine's floats see it, an end beat in (0,
 * 408].
 */
#include "host/option_values.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Far beyond any driver's texture limit; the driver's own limit is checked
// once a context exists.
constexpr int LargestSide = 65536;
// The timeline's length in beats; the messages below also spell out 408, so they must change
// together.
constexpr double TimelineBeats = 408;
constexpr double SlowestSpeed = 0.01, FastestSpeed = 1000;
constexpr int MostFramesPerSecond = 1000;
constexpr int MostShards = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, at most `maxDigits` of them; the caller checks the range.
bool ParseWholeNumber(const std::string& text, size_t maxDigits, int& value) {
  // The digit cap keeps atoi inside an int: 5 digits reach at most 99999, 6 at most 999999.
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  value = std::atoi(text.c_str());
  return true;
}

bool ParseSide(const std::string& text, int& side) {
  // Five digits allow up to 99999; the range then cuts that to 1..65536, so "70000" parses but
  // fails.
  return ParseWholeNumber(text, 5, side) && side >= 1 && side <= LargestSide;
}

std::string NotADecimal(const std::string& option, const std::string& text) {
  return option + ": \"" + text + "\" is not a plain decimal number";
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  // Splits at the first 'x': "1280x720" gives 1280 and 720, while "1280X720" or a second x fails
  // because a side takes digits only.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseSide(text.substr(0, x), width) && ParseSide(text.substr(x + 1), height);
}

bool IsVideoName(const std::string& path) {
  for (const char* extension : {".mp4", ".mkv"}) {
    const size_t length = std::strlen(extension);
    // A name no longer than its extension, such as ".mp4" alone, is not a video; case is ignored,
    // so "Demo.MKV" is one.
    if (path.size() <= length) continue;
    std::string tail = path.substr(path.size() - length);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (tail == extension) return true;
  }
  return false;
}

bool ParseShard(const std::string& text, int& index, int& count) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int i = 0, n = 0;
  if (!ParseWholeNumber(text.substr(0, slash), 6, i) || !ParseWholeNumber(text.substr(slash + 1), 6, n)) return false;
  // "3/4" is accepted; "0/4", "5/4" and "1/0" are not.
  if (n < 1 || n > MostShards || i < 1 || i > n) return false;
  index = i;
  count = n;
  return true;
}

bool ParseDecimal(const std::string& text, double& value) {
  // A leading sign is skipped, then digits are counted on both sides of at most one point: "5.",
  // ".5" and "-1.25" pass, while ".", "-" and "1e3" fail for lack of a digit or for leftover
  // characters.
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
  return option + ": \"" + text + "\" is not WxH with two whole numbers from 1 to 65536";
}

std::string CheckBeat(const std::string& option, const std::string& text, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  // The engine counts beats in 32-bit floats: 407.99999 becomes 408, past the end.
  if (beat < 0 || float(beat) >= float(TimelineBeats)) {
    return option + ": beat " + text + " lies outside the timeline (0 to 408)";
  }
  return "";
}

std::string CheckEndBeat(const std::string& option, const std::string& text, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  // An end may be 408 itself but not 0, since a range ending at 0 would hold no beat.
  if (beat <= 0 || beat > TimelineBeats) return option + ": beat " + text + " lies outside the timeline (0 to 408)";
  return "";
}

std::string CheckFps(const std::string& option, const std::string& text, int& fps) {
  // Four digits cap the text at 9999 before the 1..1000 range check.
  if (!ParseWholeNumber(text, 4, fps)) return option + ": \"" + text + "\" is not a whole number";
  if (fps < 1 || fps > MostFramesPerSecond) return option + ": " + text + " lies outside 1 to 1000";
  return "";
}

std::string CheckSpeed(const std::string& option, const std::string& text, double& speed) {
  if (!ParseDecimal(text, speed)) return NotADecimal(option, text);
  if (speed < SlowestSpeed || speed > FastestSpeed) return option + ": " + text + " lies outside 0.01 to 1000";
  return "";
}
