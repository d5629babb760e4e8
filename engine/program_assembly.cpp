/*
 * Assembles each recipe's fragment texts into the strings of one fragment shader, starts its
 * compile in the build's dialect, and traces the compiler's log back to fragment files.
 * RecipePieces takes the row's fragments in order and splices its #define lines in after the first
 * piece's #version line. Each Start function turns those texts into the driver's dialect with
 * ForThisDriver before StartFragmentProgram. Once the driver is done, ProgramLinked checks the
 * link, and on success sets the uniform defaults. On a failure, FirstTracedError picks one log
 * line, and TraceLine maps its line, counted across the joined strings, back to a piece and that
 * piece's firstLine.
 */
#include "engine/program_assembly.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/glsl_dialect.h"
#include "graph/render_targets.h"

namespace {

// `texts` points into `sources`, which outlives the StartFragmentProgram call it is handed to.
GLuint StartProgram(const std::vector<std::string>& fragments, unsigned clampedUnits) {
  const std::vector<std::string> sources = ForThisDriver(fragments, clampedUnits);
  std::vector<const char*> texts;
  for (const std::string& source : sources) texts.push_back(source.c_str());
  return StartFragmentProgram(int(texts.size()), texts.data());
}

}  // namespace
namespace {

std::string DefineLines(const ProductionProgram& program) {
  std::string lines;
  for (const std::string& define : program.defines) lines += "#define " + define + "\n";
  return lines;
}

// Splits the first piece after its #version line, which must stay first,
// and puts `settings` (#define lines) between the two parts.
void InsertSettings(std::vector<RecipePiece>& pieces, const std::string& settings) {
  if (settings.empty()) return;
  RecipePiece& first = pieces[0];
  const size_t lineEnd = first.text.find('\n') + 1;
  const RecipePiece rest = {first.text.substr(lineEnd), first.fragment, 2};
  first.text.resize(lineEnd);
  // The settings piece gets fragment -1, so a log line that falls in it names the program's
  // defines rather than a file.
  pieces.insert(pieces.begin() + 1, {{settings, -1, 1}, rest});
}

std::vector<RecipePiece> FragmentPieces(const ProductionProgram& program, const char* const* strings) {
  std::vector<RecipePiece> pieces;
  for (const int32_t fragment : program.fragments) pieces.push_back({strings[fragment], fragment, 1});
  return pieces;
}

std::vector<std::string> Texts(std::vector<RecipePiece> pieces) {
  std::vector<std::string> texts;
  for (RecipePiece& piece : pieces) texts.push_back(std::move(piece.text));
  return texts;
}

}  // namespace

std::vector<RecipePiece> RecipePieces(const Production& production, int program, const char* const* strings) {
  const ProductionProgram& row = production.programs[size_t(program)];
  std::vector<RecipePiece> pieces = FragmentPieces(row, strings);
  InsertSettings(pieces, DefineLines(row));
  return pieces;
}

std::vector<std::string> RecipeSources(const Production& production, int program, const char* const* strings) {
  return Texts(RecipePieces(production, program, strings));
}

std::vector<std::string> RecipeSources(const Production& production, int program) {
  return RecipeSources(production, program, production.stringPointers.data());
}

GLuint StartRecipe(const Production& production, int program, const char* const* strings) {
  return StartProgram(RecipeSources(production, program, strings), NonRepeatingInputUnits(production, program));
}

GLuint StartRecipeSources(const Production& production, int program, const std::vector<std::string>& sources) {
  return StartProgram(sources, NonRepeatingInputUnits(production, program));
}

GLuint StartRecipeWithMain(const Production& production, int program, const char* const* strings,
                           const std::string& main) {
  std::vector<std::string> sources = RecipeSources(production, program, strings);
  // The last fragment is the recipe's main. No units are clamped for this probe.
  sources.back() = main;
  for (std::string& source : sources) source = WithoutInitialisers(source);
  return StartProgram(sources, 0);
}

bool ProgramLinked(GLuint program) {
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // Where the driver's dialect has no initialisers, the host gives the values.
  if (linked) SetUniformDefaults(program);
  return linked == GL_TRUE;
}

GLuint CompileFragmentProgram(int count, const char* const* sources, const char* what) {
  const GLuint program = StartProgram(std::vector<std::string>(sources, sources + count), 0);
  FinishProgram(program, what);
  return program;
}

GLuint CompileRecipe(const Production& production, int program) {
  const GLuint handle = StartRecipe(production, program, production.stringPointers.data());
  FinishProgram(handle, ProgramName(production, program).c_str());
  return handle;
}

namespace {

// Where line `line` of the joined pieces (counted from 1, as the compiler
// counts across all the strings of a shader) comes from: "<file>:<line>".
// A piece that does not end its last line shares that line with the next
// piece; the next piece gets it.
std::string TraceLine(const Production& production, int program, const std::vector<RecipePiece>& pieces, int line,
                      const std::string& folder) {
  int start = 1;
  size_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    int lines = 0;
    for (char c : pieces[i].text) lines += c == '\n';
    if (i + 1 == pieces.size() || line < start + lines) {
      at = i;
      break;
    }
    start += lines;
  }
  const RecipePiece& piece = pieces[at];
  const std::string where = piece.fragment < 0 ? "the defines of " + ProgramName(production, program)
                                              : folder + production.fragmentFiles[size_t(piece.fragment)];
  return where + ":" + std::to_string(line - start + piece.firstLine);
}

}  // namespace

// Mesa writes "0:LINE(COLUMN): error: ...", LINE counted across the joined
// strings; the column is left out, as it counts in the preprocessor's
// output, whose spacing differs from the file's.
std::string TraceLogLine(const Production& production, int program, const std::vector<RecipePiece>& pieces,
                         const std::string& entry, const std::string& folder) {
  int source = 0, line = 0, column = 0, consumed = 0;
  // The %n conversion is not counted in sscanf's result. A nonzero `consumed` shows that the ": "
  // after the column matched too. Other lines, such as link errors, name the program instead.
  if (std::sscanf(entry.c_str(), "%d:%d(%d): %n", &source, &line, &column, &consumed) == 3 && consumed > 0) {
    return TraceLine(production, program, pieces, line, folder) + ": " + entry.substr(size_t(consumed));
  }
  return ProgramName(production, program) + ": " + entry;
}

std::string FirstTracedError(const Production& production, int program, const std::string& log,
                             const std::string& folder) {
  const std::vector<RecipePiece> pieces = RecipePieces(production, program, production.stringPointers.data());
  size_t start = 0;
  std::string first;
  while (start < log.size()) {
    // With no newline left, the entry runs to the end of the log.
    const size_t end = std::min(log.find('\n', start), log.size());
    const std::string entry = log.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    // When no line contains "error", the first non-empty line is traced instead. When the log has
    // no non-empty line, the result is the program's name with nothing after it.
    if (first.empty()) first = entry;
    // The first error, not a warning before it.
    if (entry.find("error") != std::string::npos) {
      first = entry;
      break;
    }
  }
  return TraceLogLine(production, program, pieces, first, folder);
}

std::string ProgramName(const Production& production, int program) {
  return "program " + std::to_string(program) + " (" + production.programs[size_t(program)].name + ")";
}

void FinishProgram(GLuint program, const char* what) {
  // Linking also sets the uniform defaults here, so a successful program needs nothing more.
  if (ProgramLinked(program)) return;
  std::fprintf(stderr, "beatmarch: %s failed to compile or link; its passes will draw nothing useful:\n%s\n", what,
               ProgramLog(program).c_str());
}
