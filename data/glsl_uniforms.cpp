#include "data/glsl_uniforms.h"

#include <cstring>
#include <set>
#include <vector>

#include "data/production.h"

namespace {

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The token of GLSL `text` at `at` (a word, or one other character), past
// white space and comments; empty at the end.
std::string NextToken(const char* text, size_t& at) {
  for (;;) {
    while (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r') ++at;
    if (text[at] == '/' && text[at + 1] == '/') {
      while (text[at] && text[at] != '\n') ++at;
    } else if (text[at] == '/' && text[at + 1] == '*') {
      const char* end = std::strstr(text + at + 2, "*/");
      at = end ? size_t(end - text) + 2 : std::strlen(text);
    } else {
      break;
    }
  }
  const size_t start = at;
  if (!text[at]) return "";
  if (IsIdentifierPart(text[at])) {
    while (IsIdentifierPart(text[at])) ++at;
  } else {
    ++at;
  }
  return std::string(text + start, at - start);
}

// How many floats a track sends to a uniform of this GLSL type: 1 to 4, or
// 0 for a type no track can drive.
int ComponentsOfType(const std::string& type) {
  const char* types[] = {"float", "vec2", "vec3", "vec4"};
  for (int n = 0; n < 4; ++n) {
    if (type == types[n]) return n + 1;
  }
  return 0;
}

}  // namespace

void AddUniformDeclarations(const char* text, UniformDeclarations& declared) {
  size_t at = 0;
  for (std::string token = NextToken(text, at); !token.empty(); token = NextToken(text, at)) {
    if (token != "uniform") continue;
    const std::string type = NextToken(text, at);
    const std::string name = NextToken(text, at);
    const std::string after = NextToken(text, at);
    if (type.empty() || !IsIdentifierStart(type[0]) || name.empty() || !IsIdentifierStart(name[0])) continue;
    if (after == ";" || after == "=" || after == "[" || after == ",") {
      declared.emplace(name, DeclaredUniform{type, ComponentsOfType(type)});
    }
  }
}

namespace {

std::vector<std::string> Tokens(const char* text) {
  std::vector<std::string> tokens;
  size_t at = 0;
  for (std::string token = NextToken(text, at); !token.empty(); token = NextToken(text, at)) tokens.push_back(token);
  return tokens;
}

bool IsIdentifier(const std::string& token) { return IsIdentifierStart(token[0]); }

// Whether the "=" at `k` belongs to ==, <=, >= or != (each character is a
// token of its own), not to an assignment.
bool InComparison(const std::vector<std::string>& tokens, size_t k) {
  const bool before = k > 0 && (tokens[k - 1] == "=" || tokens[k - 1] == "<" || tokens[k - 1] == ">" || tokens[k - 1] == "!");
  return before || (k + 1 < tokens.size() && tokens[k + 1] == "=");
}

// The identifiers of the bracketed run that opens at `open`.
void AddBracketed(const std::vector<std::string>& tokens, size_t open, std::set<std::string>& names) {
  int depth = 0;
  for (size_t k = open; k < tokens.size(); ++k) {
    if (tokens[k] == "(") ++depth;
    if (tokens[k] == ")" && --depth == 0) return;
    if (IsIdentifier(tokens[k])) names.insert(tokens[k]);
  }
}

// The identifiers of the condition before the ? at `mark`: back to the
// bracket, comma, assignment or statement that it starts after.
void AddTernaryCondition(const std::vector<std::string>& tokens, size_t mark, std::set<std::string>& names) {
  int depth = 0;
  for (size_t k = mark; k-- > 0;) {
    const std::string& token = tokens[k];
    if (token == ")" || token == "]") {
      ++depth;
    } else if (token == "(" || token == "[") {
      if (depth == 0) return;
      --depth;
    } else if (depth == 0 && (token == "," || token == ";" || token == "{" || token == "}" || token == "?" ||
                              token == ":" || token == "return" || (token == "=" && !InComparison(tokens, k)))) {
      return;
    } else if (IsIdentifier(token)) {
      names.insert(token);
    }
  }
}

}  // namespace

void AddNamesInConditions(const char* text, std::set<std::string>& names) {
  const std::vector<std::string> tokens = Tokens(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const bool statement = token == "if" || token == "while" || token == "for" || token == "switch";
    if (statement && i + 1 < tokens.size() && tokens[i + 1] == "(") AddBracketed(tokens, i + 1, names);
    if (token == "?") AddTernaryCondition(tokens, i, names);
  }
}

UniformDeclarations DeclaredByPassList(const Production& production, int32_t passList) {
  const ListEntries entries = EntriesOf(production, passList);
  std::set<int32_t> fragments;
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const ProductionProgram& program = production.programs[size_t(production.passes[size_t(PassOfEntry(production, e))].program)];
    fragments.insert(program.fragments.begin(), program.fragments.end());
  }
  UniformDeclarations declared;
  for (int32_t fragment : fragments) AddUniformDeclarations(production.stringPointers[size_t(fragment)], declared);
  return declared;
}
