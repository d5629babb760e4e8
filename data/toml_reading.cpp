#include "data/toml_reading.h"

#include <cstdio>
#include <vector>

#include "data/printable.h"

namespace {

// Where the look-over is in the text, as the library counts places: lines
// from 1, columns in characters from 1.
struct Cursor {
  std::string_view text;
  size_t at = 0;
  int line = 1;
  int column = 1;
};

bool AtEnd(const Cursor& cursor) { return cursor.at >= cursor.text.size(); }
char Here(const Cursor& cursor) { return AtEnd(cursor) ? '\0' : cursor.text[cursor.at]; }
bool LooksAt(const Cursor& cursor, std::string_view what) { return cursor.text.substr(cursor.at, what.size()) == what; }

void Advance(Cursor& cursor) {
  const unsigned char byte = static_cast<unsigned char>(cursor.text[cursor.at++]);
  if (byte == '\n') {
    ++cursor.line;
    cursor.column = 1;
  } else if ((byte & 0xC0) != 0x80) {
    ++cursor.column;
  }
}

void AdvanceBy(Cursor& cursor, size_t count) {
  for (size_t i = 0; i < count && !AtEnd(cursor); ++i) Advance(cursor);
}

// The character that starts at the cursor, for a refusal: "U+FECB", or the
// byte when it starts no UTF-8 sequence.
std::string CharacterName(const Cursor& cursor) {
  const auto byte = [&cursor](size_t k) {
    const size_t at = cursor.at + k;
    return at < cursor.text.size() ? static_cast<unsigned char>(cursor.text[at]) : 0u;
  };
  const unsigned lead = byte(0);
  const size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  unsigned code = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
  bool valid = length > 0;
  for (size_t k = 1; valid && k < length; ++k) {
    valid = (byte(k) & 0xC0) == 0x80;
    code = (code << 6) | (byte(k) & 0x3F);
  }
  char name[32];
  if (valid) {
    std::snprintf(name, sizeof name, "U+%04X", code);
  } else {
    std::snprintf(name, sizeof name, "the byte 0x%02X", lead);
  }
  return name;
}

// An array or inline table left open, and the level its contents are at.
struct Open {
  char bracket;  // '[' or '{'
  int level;
};

// What the look-over finds wrong, or an empty `what`.
struct Fault {
  int line = 0;
  int column = 0;
  std::string what;
};

Fault FaultAt(const Cursor& cursor, const std::string& what) { return {cursor.line, cursor.column, what}; }

// Past a string that starts here, its quotes included. A string left open
// ends at the line's end (or the text's, for the multi-line kinds): the
// library refuses it there, and the look-over only has to stay in step
// with what the library accepts.
//
// In a multi-line basic string the library asks its white-space tables
// about the character after a backslash, and after a line-ending backslash
// about every character up to the next that is not white space: one beyond
// ASCII there is refused.
Fault SkipString(Cursor& cursor) {
  const char quote = Here(cursor);
  const bool escapes = quote == '"';
  const std::string_view triple = escapes ? "\"\"\"" : "'''";
  const auto beyondAscii = [&cursor] { return static_cast<unsigned char>(Here(cursor)) >= 0x80; };
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  if (LooksAt(cursor, triple)) {
    AdvanceBy(cursor, 3);
    while (!AtEnd(cursor) && !LooksAt(cursor, triple)) {
      if (escapes && Here(cursor) == '\\') {
        Advance(cursor);
        const bool lineEnding = isSpace(Here(cursor));
        while (isSpace(Here(cursor))) Advance(cursor);
        if (beyondAscii()) {
          return FaultAt(cursor, CharacterName(cursor) +
                                     " after a backslash in a multi-line string, where the TOML library cannot take a "
                                     "character beyond ASCII; write it as an escape (\\u or \\U)");
        }
        if (lineEnding) continue;
      }
      if (!AtEnd(cursor)) Advance(cursor);
    }
    AdvanceBy(cursor, 3);
    // Up to two quotes more belong to the string: """a"""" is `a"`.
    for (int extra = 0; extra < 2 && Here(cursor) == quote; ++extra) Advance(cursor);
    return {};
  }
  Advance(cursor);
  while (!AtEnd(cursor) && Here(cursor) != quote && Here(cursor) != '\n') {
    if (escapes && Here(cursor) == '\\') Advance(cursor);
    if (!AtEnd(cursor) && Here(cursor) != '\n') Advance(cursor);
  }
  if (Here(cursor) == quote) Advance(cursor);
  return {};
}

Fault TooDeep(const Cursor& cursor) {
  return FaultAt(cursor, "keys, tables and arrays nest deeper than " + std::to_string(MaxTomlNesting) +
                             " levels here, more than a file may");
}

// Where the library ends a value that is not a string, an array or an
// inline table.
bool IsValueTerminator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ']' || c == '}' || c == ',' || c == '#';
}

bool IsBareKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Walks the text as TOML's grammar nests it: a line starts a key (or a
// [table] header, whose parts set the level of the keys after it); "=" ends
// the key, whose dotted parts add levels; in a value, "[" and "{" open a
// level more, "{" and "," inside one start a key again.
Fault LookOver(std::string_view text) {
  Cursor cursor{text};
  // A byte order mark may open the file.
  if (LooksAt(cursor, "\xEF\xBB\xBF")) AdvanceBy(cursor, 3);
  std::vector<Open> open;
  int tableLevel = 0;
  bool inKey = true, inHeader = false, arrayOfTables = false;
  int keyParts = 0, valueLevel = 0;
  bool inBareValue = false;
  // In a header the parts of its key count from nothing, and an array of
  // tables is a level more.
  const auto level = [&] {
    if (inHeader) return arrayOfTables ? 1 : 0;
    return open.empty() ? tableLevel : open.back().level;
  };

  while (!AtEnd(cursor)) {
    const char c = Here(cursor);
    if (static_cast<unsigned char>(c) >= 0x80) {
      return FaultAt(cursor, CharacterName(cursor) +
                                 " outside a string or a comment, where a TOML file takes only ASCII characters");
    }
    if (c == '#') {
      while (!AtEnd(cursor) && Here(cursor) != '\n') Advance(cursor);
      continue;
    }
    if (c == '\n') {
      inBareValue = false;
      if (open.empty()) {
        inKey = true;
        inHeader = false;
        keyParts = 0;
      }
      Advance(cursor);
      continue;
    }
    if (inKey) {
      if (c == '"' || c == '\'' || IsBareKeyCharacter(c)) {
        if (keyParts == 0) keyParts = 1;
        if (level() + keyParts > MaxTomlNesting) return TooDeep(cursor);
        if (c == '"' || c == '\'') {
          if (Fault fault = SkipString(cursor); !fault.what.empty()) return fault;
        } else {
          while (IsBareKeyCharacter(Here(cursor))) Advance(cursor);
        }
        continue;
      }
      if (c == '.') {
        ++keyParts;
        if (level() + keyParts > MaxTomlNesting) return TooDeep(cursor);
      } else if (c == '[' && open.empty() && keyParts == 0 && !inHeader) {
        inHeader = true;
        arrayOfTables = LooksAt(cursor, "[[");
        if (arrayOfTables) Advance(cursor);
      } else if (c == ']' && inHeader) {
        tableLevel = level() + keyParts;
        if (arrayOfTables && LooksAt(cursor, "]]")) Advance(cursor);
        inKey = false;
        inHeader = false;
      } else if (c == '=' && !inHeader) {
        valueLevel = level() + keyParts;
        inKey = false;
      } else if (c == '}' && !open.empty() && open.back().bracket == '{') {
        open.pop_back();  // {} or a trailing comma: the table ends here
        inKey = false;
        valueLevel = level();
      }
      Advance(cursor);
      continue;
    }
    // In a value, or after one. A value that starts with neither a quote
    // nor a bracket (a number, a date, true) runs, for the library, up to
    // the next space, bracket, comma or "#": a quote inside it starts no
    // string, and what follows is still looked over.
    if (IsValueTerminator(c)) {
      inBareValue = false;
    } else if (inBareValue) {
      Advance(cursor);
      continue;
    }
    if (c == '"' || c == '\'') {
      if (Fault fault = SkipString(cursor); !fault.what.empty()) return fault;
      continue;
    }
    if (c != '[' && c != '{' && !IsValueTerminator(c)) {
      inBareValue = true;
      Advance(cursor);
      continue;
    }
    if (c == '[' || c == '{') {
      open.push_back({c, valueLevel + 1});
      if (open.back().level > MaxTomlNesting) return TooDeep(cursor);
      valueLevel = open.back().level;
      inKey = c == '{';
      keyParts = 0;
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
      valueLevel = level();
    } else if (c == ',' && !open.empty()) {
      inKey = open.back().bracket == '{';
      keyParts = 0;
      valueLevel = level();
    }
    Advance(cursor);
  }
  return {};
}

}  // namespace

std::string TomlPlace(const std::string& fileName, const toml::source_region& at) {
  return Printable(fileName) + ":" + std::to_string(at.begin.line) + ":" + std::to_string(at.begin.column) + ": ";
}

std::string ParseTomlText(std::string_view text, const std::string& fileName, toml::table& table) {
  const Fault fault = LookOver(text);
  if (!fault.what.empty()) {
    return Printable(fileName) + ":" + std::to_string(fault.line) + ":" + std::to_string(fault.column) + ": " +
           fault.what;
  }
  toml::parse_result parsed = toml::parse(text, std::string_view(fileName));
  if (!parsed) {
    // The library's words may quote the file: a key of any length, or a
    // character a terminal would act on.
    return TomlPlace(fileName, parsed.error().source()) +
           ShownInput(std::string(parsed.error().description()), 4 * ShownInputLength);
  }
  table = std::move(parsed).table();
  return "";
}

bool TomlBefore(const toml::source_region& a, const toml::source_region& b) {
  return a.begin.line < b.begin.line || (a.begin.line == b.begin.line && a.begin.column < b.begin.column);
}

const toml::key* UnknownKey(const toml::table& table, std::initializer_list<const char*> known) {
  const toml::key* first = nullptr;
  for (auto&& [key, node] : table) {
    bool found = false;
    for (const char* name : known) found = found || key.str() == name;
    if (!found && (!first || TomlBefore(key.source(), first->source()))) first = &key;
  }
  return first;
}
