/*
 * Builds the text of TOML values: TomlQuoted writes a basic string, and ShortestText with DoubleOf
 * make a number that is written read back as the same value, through to_chars and from_chars where
 * the library has them and printf and strtod otherwise.
 */
#include "data/toml_writing.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

std::string TomlQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(static_cast<unsigned char>(c)));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

namespace {

template <typename Number>
std::string Shortest(Number value) {
  char text[64];
#if defined(__cpp_lib_to_chars)
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
#else
  // The first digit count whose text converts back to an equal value is kept; 17 significant
  // digits are enough for any finite double.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (Number(std::strtod(text, nullptr)) == value) break;
  }
  return text;
#endif
}

}  // namespace

std::string ShortestText(double value) { return Shortest(value); }

std::string ShortestText(float value) { return Shortest(value); }

double DoubleOf(const std::string& text) {
#if defined(__cpp_lib_to_chars)
  double real = 0;
  std::from_chars(text.data(), text.data() + text.size(), real);
  return real;
#else
  return std::strtod(text.c_str(), nullptr);
#endif
}
