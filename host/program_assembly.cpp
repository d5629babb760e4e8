#include "host/program_assembly.h"

#include <cstdio>
#include <string>

#include "host/engine.h"
#include "host/loading_screen.h"

GLuint CompileFragmentProgram(int count, const char* const* sources, const char* what) {
  const GLuint program = glCreateShaderProgramv(GL_FRAGMENT_SHADER, count, sources);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 1 ? length : 1, '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    std::fprintf(stderr, "beatmarch: %s failed to compile or link; its passes will draw nothing useful:\n%s\n", what,
                 log.c_str());
  }
  return program;
}

GLuint CompileRecipe(int program) {
  const ProgramRecipe& recipe = ProgramRecipes[program];
  const char* sources[SourceCount];
  for (int i = 0; i < recipe.count; ++i) sources[i] = StringTable[SourceRecipe[recipe.first + i]];
  const std::string what = "program " + std::to_string(program);
  return CompileFragmentProgram(recipe.count, sources, what.c_str());
}

void CompilePrograms(Engine& engine) {
  for (int k = 0; k < ProgramCount; ++k) {
    engine.render.Programs[k] = CompileRecipe(k);
    AdvanceLoadingBar(engine);
  }
}
