// What the TOML files this program writes (a timeline, a production) share:
// text in quotes and numbers that read back as themselves.
#pragma once
#include <string>
#include <string_view>

// `text` as a TOML basic string, quotes included: backslash, quote and
// control characters escaped.
std::string TomlQuoted(std::string_view text);

// The shortest text that reads back as `value`, as std::to_chars writes it.
// The browser build's C++ library has no to_chars or from_chars for floating
// point: there printf's fewest digits and strtod stand in, which may write a
// number another way (1e+05 for 100000); the browser writes a timeline only
// to measure it.
std::string ShortestText(double value);
std::string ShortestText(float value);
// The double a number's text reads as.
double DoubleOf(const std::string& text);
