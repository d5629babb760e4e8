// Parsing a TOML file that a person wrote, for every reader of one: the text
// is looked over before the TOML library sees it, and what the library says
// of a fault becomes one safe line.
//
// The look-over refuses two things the library cannot take. Nesting (dotted
// keys, table headers, arrays and inline tables inside each other) deeper
// than MaxTomlNesting: the library recurses once a level, so a file of a few
// kilobytes of "a.a.a..." would run the stack out. And characters outside
// ASCII anywhere but in strings and comments: TOML allows none there, and
// the library's tables of Unicode white space misbehave on some of them.
// Everything else, valid or not, is left to the library to judge.
//
// Every configuration of the library is made here, once, so that all its
// users agree on it: results instead of exceptions (the reader behaves the
// same in builds without them), no formatters (the writers print their own
// numbers).
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

// Levels of keys, tables and arrays within each other that a file may hold;
// a timeline needs six.
constexpr int MaxTomlNesting = 32;

// Empty, with `table` holding the document, when `text` parses; otherwise
// the one line "FILE:LINE:COLUMN: what is wrong", input quoted in it made
// printable and cut short. `fileName` only names the text in that line.
std::string ParseTomlText(std::string_view text, const std::string& fileName, toml::table& table);

// "FILE:LINE:COLUMN: " for a place in a parsed document, `fileName` made
// printable.
std::string TomlPlace(const std::string& fileName, const toml::source_region& at);

// Whether place `a` comes before place `b` in the file.
bool TomlBefore(const toml::source_region& a, const toml::source_region& b);

// The first key of `table` in the file that is not among `known`, or null.
const toml::key* UnknownKey(const toml::table& table, std::initializer_list<const char*> known);
