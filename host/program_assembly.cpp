#include "host/program_assembly.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "graph/render_targets.h"
#include "host/engine.h"
#include "host/glsl_dialect.h"
#include "host/loading_screen.h"

namespace {

// Programs compiling at once when the driver compiles in the background.
constexpr int ProgramsInFlight = 4;

// Once the driver is done with `program`: a failure is reported with the
// driver's log.
void FinishProgram(GLuint program, const char* what) {
  if (ProgramLinked(program)) return;
  std::fprintf(stderr, "beatmarch: %s failed to compile or link; its passes will draw nothing useful:\n%s\n", what,
               ProgramLog(program).c_str());
}

GLuint StartProgram(const std::vector<std::string>& fragments, unsigned clampedUnits) {
  const std::vector<std::string> sources = ForThisDriver(fragments, clampedUnits);
  std::vector<const char*> texts;
  for (const std::string& source : sources) texts.push_back(source.c_str());
  return StartFragmentProgram(int(texts.size()), texts.data());
}

bool Uses(const ProgramRecipe& recipe, int32_t fragment) {
  for (int i = 0; i < recipe.count; ++i)
    if (SourceRecipe[recipe.first + i] == fragment) return true;
  return false;
}

bool Named(const char* name) {
  for (int i = 0; i < StringCount; ++i)
    if (std::strcmp(StringTable[i], name) == 0) return true;
  return false;
}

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

std::string RecipeSettings(int program) {
  const bool dof = Uses(ProgramRecipes[program], DofLibraryFragment);
  return dof && DofFocusFixed() ? "#define DOF_FOCUS_FIXED\n" : "";
}

std::string ProgramName(int program) { return "program " + std::to_string(program); }

// Keeps a few programs compiling ahead and advances the bar once for each
// that completes, in whatever order they do. A driver that compiles during
// the create call completes each at once, which is the sequential loop.
void CompileInParallel(Engine& engine) {
  GLuint* programs = engine.render.Programs;
  bool done[ProgramCount] = {};
  int created = 0, finished = 0;
  while (finished < ProgramCount) {
    if (created < ProgramCount && created - finished < ProgramsInFlight) {
      programs[created] = StartRecipe(created, StringTable);
      ++created;
    }
    bool advanced = false;
    for (int k = 0; k < created; ++k) {
      if (done[k] || !ProgramCompleted(programs[k])) continue;
      done[k] = true;
      ++finished;
      FinishProgram(programs[k], ProgramName(k).c_str());
      AdvanceLoadingBar(engine);
      advanced = true;
    }
    const bool waiting = created == ProgramCount || created - finished >= ProgramsInFlight;
    if (!advanced && waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

std::vector<RecipePiece> RecipePieces(int program, const char* const* strings) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  std::vector<RecipePiece> pieces;
  for (int i = 0; i < recipe.count; ++i) {
    const int32_t fragment = SourceRecipe[recipe.first + i];
    pieces.push_back({strings[fragment], fragment, 1});
  }
  const std::string settings = RecipeSettings(program);
  if (!settings.empty()) {
    // The first fragment opens with its #version line, which must stay first.
    RecipePiece& first = pieces[0];
    const size_t lineEnd = first.text.find('\n') + 1;
    const RecipePiece rest = {first.text.substr(lineEnd), first.fragment, 2};
    first.text.resize(lineEnd);
    pieces.insert(pieces.begin() + 1, {{settings, -1, 1}, rest});
  }
  return pieces;
}

std::vector<std::string> RecipeSources(int program, const char* const* strings) {
  std::vector<std::string> sources;
  for (RecipePiece& piece : RecipePieces(program, strings)) sources.push_back(std::move(piece.text));
  return sources;
}

std::vector<std::string> RecipeSources(int program) { return RecipeSources(program, StringTable); }

GLuint StartRecipe(int program, const char* const* strings) {
  return StartProgram(RecipeSources(program, strings), NonRepeatingInputUnits(program));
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

void CompilePrograms(Engine& engine) {
  if (StartParallelCompiles()) {
    CompileInParallel(engine);
    return;
  }
  for (int k = 0; k < ProgramCount; ++k) {
    engine.render.Programs[k] = CompileRecipe(k);
    AdvanceLoadingBar(engine);
  }
}
