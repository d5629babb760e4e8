#include "engine/program_assembly.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "data/graph_names.h"
#include "engine/glsl_dialect.h"
#include "graph/render_targets.h"

namespace {

GLuint StartProgram(const std::vector<std::string>& fragments, unsigned clampedUnits) {
  const std::vector<std::string> sources = ForThisDriver(fragments, clampedUnits);
  std::vector<const char*> texts;
  for (const std::string& source : sources) texts.push_back(source.c_str());
  return StartFragmentProgram(int(texts.size()), texts.data());
}

bool Named(const char* name) {
  for (int i = 0; i < StringCount; ++i)
    if (std::strcmp(StringTable[i], name) == 0) return true;
  return false;
}

bool RecipeUses(int program, int32_t fragment) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  for (int i = 0; i < recipe.count; ++i)
    if (SourceRecipe[recipe.first + i] == fragment) return true;
  return false;
}

}  // namespace

// Tracks and pass constants name their uniforms by string-table index, so a
// uniform the table has no entry for is never sent and keeps its default for
// good. The depth of field's four focus settings are such uniforms today
// (all 0, so both of its passes copy); compiled as constants, the gathers
// the driver would otherwise run under a false condition drop out.
bool DofFocusFixed() {
  for (const char* name : {"uSharpDist", "uSharpRange", "uBlurFalloff", "uMaxBlur"})
    if (Named(name)) return false;
  return true;
}

namespace {

std::string RecipeSettings(int program) {
  return RecipeUses(program, DofLibraryFragment) && DofFocusFixed() ? "#define DOF_FOCUS_FIXED\n" : "";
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

std::vector<RecipePiece> FragmentPieces(int program, const char* const* strings) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  std::vector<RecipePiece> pieces;
  for (int i = 0; i < recipe.count; ++i) {
    const int32_t fragment = SourceRecipe[recipe.first + i];
    pieces.push_back({strings[fragment], fragment, 1});
  }
  return pieces;
}

std::vector<std::string> Texts(std::vector<RecipePiece> pieces) {
  std::vector<std::string> texts;
  for (RecipePiece& piece : pieces) texts.push_back(std::move(piece.text));
  return texts;
}

}  // namespace

std::vector<RecipePiece> RecipePieces(int program, const char* const* strings) {
  std::vector<RecipePiece> pieces = FragmentPieces(program, strings);
  InsertSettings(pieces, RecipeSettings(program));
  return pieces;
}

std::vector<std::string> RecipeSources(int program, const char* const* strings) {
  return Texts(RecipePieces(program, strings));
}

std::vector<std::string> RecipeSources(int program) { return RecipeSources(program, StringTable); }

GLuint StartRecipe(int program, const char* const* strings) {
  return StartProgram(RecipeSources(program, strings), NonRepeatingInputUnits(program));
}

GLuint StartRecipeWithMain(int program, const char* const* strings, const std::string& main) {
  std::vector<std::string> sources = RecipeSources(program, strings);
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

GLuint CompileRecipe(int program) {
  const GLuint handle = StartRecipe(program, StringTable);
  FinishProgram(handle, ProgramName(program).c_str());
  return handle;
}

std::string ProgramName(int program) {
  return "program " + std::to_string(program) + " (" + ProgramLabel(program) + ")";
}

void FinishProgram(GLuint program, const char* what) {
  if (ProgramLinked(program)) return;
  std::fprintf(stderr, "beatmarch: %s failed to compile or link; its passes will draw nothing useful:\n%s\n", what,
               ProgramLog(program).c_str());
}
