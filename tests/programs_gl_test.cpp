// Every one of the 22 programs, assembled from its recipe exactly as the demo
// does it, compiles and links in this context. A typo in any fragment fails
// here with the program number and the driver's log.
#include <gtest/gtest.h>

#include <string>

#include "data/string_table.h"
#include "host/program_assembly.h"

namespace {

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(length > 1 ? length : 1, '\0');
  GLsizei written = 0;
  glGetProgramInfoLog(program, GLsizei(log.size()), &written, log.data());
  log.resize(written);
  return log;
}

}  // namespace

TEST(Programs, EveryRecipeCompilesAndLinks) {
  for (int k = 0; k < ProgramCount; ++k) {
    const GLuint program = CompileRecipe(k);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << "program " << k << " failed to compile or link:\n" << ProgramLog(program);
    glDeleteProgram(program);
  }
}
