#include "data/glsl_uniforms.h"

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "data/production.h"

namespace {

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The token of GLSL `text` at `at` (a word, or one other character), past
// white space and comments; empty at the end.
std::string_view NextToken(const char* text, size_t& at) {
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
  return std::string_view(text + start, at - start);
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
  for (std::string_view token = NextToken(text, at); !token.empty(); token = NextToken(text, at)) {
    if (token != "uniform") continue;
    const std::string type(NextToken(text, at));
    const std::string name(NextToken(text, at));
    const std::string_view after = NextToken(text, at);
    if (type.empty() || !IsIdentifierStart(type[0]) || name.empty() || !IsIdentifierStart(name[0])) continue;
    if (after == ";" || after == "=" || after == "[" || after == ",") {
      declared.emplace(name, DeclaredUniform{type, ComponentsOfType(type)});
    }
  }
}

namespace {

struct Token {
  std::string_view text;  // into the fragment
  size_t at;              // its offset there
};

std::vector<Token> Tokens(const char* text) {
  std::vector<Token> tokens;
  size_t at = 0;
  for (;;) {
    const std::string_view token = NextToken(text, at);
    if (token.empty()) return tokens;
    tokens.push_back({token, at - token.size()});
  }
}

bool IsIdentifier(const Token& token) { return IsIdentifierStart(token.text[0]); }

// Whether the "=" at `k` belongs to ==, <=, >= or != (each character is a
// token of its own), not to an assignment.
bool InComparison(const std::vector<Token>& tokens, size_t k) {
  const auto is = [&](size_t i, const char* text) { return i < tokens.size() && tokens[i].text == text; };
  return (k > 0 && (is(k - 1, "=") || is(k - 1, "<") || is(k - 1, ">") || is(k - 1, "!"))) || is(k + 1, "=");
}

// The identifiers from `first` up to the bracket that closes the run
// `first` lies in, at depth `depth` inside it; with `clause`, only up to
// the first ; at that depth (a for loop's condition).
void AddUpToClose(const std::vector<Token>& tokens, size_t first, bool clause, std::vector<NameInCondition>& names) {
  int depth = 0;
  for (size_t k = first; k < tokens.size(); ++k) {
    const std::string_view text = tokens[k].text;
    if (text == "(") ++depth;
    if ((text == ")" && depth-- == 0) || (clause && text == ";" && depth == 0)) return;
    if (IsIdentifier(tokens[k])) names.push_back({std::string(text), tokens[k].at});
  }
}

// The identifiers of the condition before the ? at `mark`: back to the
// bracket, comma, assignment or statement that it starts after.
void AddTernaryCondition(const std::vector<Token>& tokens, size_t mark, std::vector<NameInCondition>& names) {
  int depth = 0;
  for (size_t k = mark; k-- > 0;) {
    const std::string_view text = tokens[k].text;
    if (text == ")" || text == "]") {
      ++depth;
    } else if (text == "(" || text == "[") {
      if (depth == 0) return;
      --depth;
    } else if (depth == 0 && (text == "," || text == ";" || text == "{" || text == "}" || text == "?" ||
                              text == ":" || text == "return" || (text == "=" && !InComparison(tokens, k)))) {
      return;
    } else if (IsIdentifier(tokens[k])) {
      names.push_back({std::string(text), tokens[k].at});
    }
  }
}

// The token after the first ; at the depth of the bracket opened at `open`.
size_t PastFirstClause(const std::vector<Token>& tokens, size_t open) {
  int depth = 0;
  for (size_t k = open; k < tokens.size(); ++k) {
    if (tokens[k].text == "(") ++depth;
    if (tokens[k].text == ")") --depth;
    if (tokens[k].text == ";" && depth == 1) return k + 1;
  }
  return tokens.size();
}

}  // namespace

std::vector<NameInCondition> NamesInConditions(const char* text) {
  const std::vector<Token> tokens = Tokens(text);
  std::vector<NameInCondition> names;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string_view token = tokens[i].text;
    const bool opens = tokens[i + 1].text == "(";
    if (opens && (token == "if" || token == "while" || token == "switch")) AddUpToClose(tokens, i + 2, false, names);
    if (opens && token == "for") AddUpToClose(tokens, PastFirstClause(tokens, i + 1), true, names);
    if (token == "?") AddTernaryCondition(tokens, i, names);
  }
  return names;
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
