// What the TOML files this program writes (a timeline, a production) share:
// text in quotes that reads back to itself.
#pragma once
#include <string>
#include <string_view>

// `text` as a TOML basic string, quotes included: backslash, quote and
// control characters escaped.
std::string TomlQuoted(std::string_view text);
