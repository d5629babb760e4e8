#include "engine/program_assembly.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/glsl_dialect.h"
#include "graph/render_targets.h"

namespace {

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

GLuint StartRecipeWithMain(const Production& production, int program, const char* const* strings,
                           const std::string& main) {
  std::vector<std::string> sources = RecipeSources(production, program, strings);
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

std::string ProgramName(const Production& production, int program) {
  return "program " + std::to_string(program) + " (" + production.programs[size_t(program)].name + ")";
}

void FinishProgram(GLuint program, const char* what) {
  if (ProgramLinked(program)) return;
  std::fprintf(stderr, "beatmarch: %s failed to compile or link; its passes will draw nothing useful:\n%s\n", what,
               ProgramLog(program).c_str());
}
