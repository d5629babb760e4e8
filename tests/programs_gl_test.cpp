// Every one of the 22 programs, assembled from its recipe exactly as the demo
// does it, compiles and links in this context. A typo in any fragment fails
// here with the program number and the driver's log.
#include <gtest/gtest.h>

#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "data/string_table.h"
#include "host/glsl_dialect.h"
#include "host/program_assembly.h"

namespace {

// The names of the uniforms declared with an initialiser
// ("uniform <type> <name> = ...") in `source`.
std::set<std::string> InitialisedUniforms(const std::string& source) {
  std::set<std::string> names;
  std::istringstream lines(source);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, type, name, equals;
    words >> keyword >> type >> name >> equals;
    if (keyword == "uniform" && equals == "=") names.insert(name);
  }
  return names;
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

// The ES rewrite drops uniform initialisers and the host sets their values
// after linking, from a table: it must hold every initialised uniform, with
// the value the desktop driver reads from each program before any upload.
TEST(Programs, UniformDefaultsMatchTheInitialisers) {
  std::set<std::string> initialised;
  for (int k = 0; k < ProgramCount; ++k) {
    for (const std::string& fragment : RecipeSources(k)) {
      const std::set<std::string> names = InitialisedUniforms(fragment);
      initialised.insert(names.begin(), names.end());
    }
  }
  std::set<std::string> listed;
  for (int d = 0; d < UniformDefaultCount; ++d) listed.insert(UniformDefaults[d].name);
  EXPECT_EQ(listed, initialised);

  int checked = 0;
  for (int k = 0; k < ProgramCount; ++k) {
    const GLuint program = CompileRecipe(k);
    for (int d = 0; d < UniformDefaultCount; ++d) {
      const UniformDefault& entry = UniformDefaults[d];
      const GLint location = glGetUniformLocation(program, entry.name);
      if (location < 0) continue;
      float value[4] = {};
      glGetUniformfv(program, location, value);
      for (int c = 0; c < entry.components; ++c)
        EXPECT_EQ(value[c], entry.values[c]) << entry.name << "[" << c << "] in program " << k;
      ++checked;
    }
    glDeleteProgram(program);
  }
  EXPECT_GE(checked, UniformDefaultCount) << "every default is read from at least one program";

  // And the rewrite leaves no initialiser and opens with the ES version.
  const std::vector<std::string> es = ToEsFragments(RecipeSources(13));
  std::string joined;
  for (const std::string& fragment : es) joined += fragment;
  EXPECT_EQ(joined.rfind("#version 300 es\n", 0), 0u);
  EXPECT_EQ(InitialisedUniforms(joined), std::set<std::string>()) << "an initialiser survived the ES rewrite";
  EXPECT_NE(joined.find("uniform float uLuminance;  // exposure gain"), std::string::npos) << "the comment after it stays";
}
