// Text from outside (a file's key, a value on the command line, a path) as a
// message shows it: on one line, with nothing a terminal or the studio's
// strip would act on, and short enough to read. Every message that quotes
// what a user gave goes through here.
#pragma once
#include <cstddef>
#include <string>

// Characters of a quoted input shown before it is cut.
constexpr size_t ShownInputLength = 80;

// `text` with printable characters (UTF-8 included) as they are, control
// characters and bytes that are not UTF-8 as \xNN, so that a value is shown
// whole (a NUL would end it) and on one line.
std::string Printable(const std::string& text);

// Printable(text), cut after `length` characters with "..." and how many
// bytes were left out, for input that may be of any length.
std::string ShownInput(const std::string& text, size_t length = ShownInputLength);
