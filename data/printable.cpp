#include "data/printable.h"

#include <algorithm>
#include <cstdio>

namespace {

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

std::string ShownInput(const std::string& text, size_t length) {
  // Cut at a character's start; a byte shown as an escape counts as one.
  size_t at = 0;
  for (size_t characters = 0; at < text.size() && characters < length; ++characters) {
    at += std::max<size_t>(1, PrintableSequence(text, at));
  }
  if (at >= text.size()) return Printable(text);
  return Printable(text.substr(0, at)) + "... (" + std::to_string(text.size()) + " bytes in all)";
}
