// Every one of the 22 programs, assembled from its recipe exactly as the demo
// does it, compiles and links in this context. A typo in any fragment fails
// here with the program number and the driver's log.
#include <gtest/gtest.h>

#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "data/render_graph.h"
#include "data/string_table.h"
#include "gl_harness.h"
#include "graph/render_targets.h"
#include "engine/glsl_dialect.h"
#include "engine/program_assembly.h"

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
    const GLuint program = CompileRecipe(BuiltInProduction(), k);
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
    for (const std::string& fragment : RecipeSources(BuiltInProduction(), k)) {
      const std::set<std::string> names = InitialisedUniforms(fragment);
      initialised.insert(names.begin(), names.end());
    }
  }
  std::set<std::string> listed;
  for (int d = 0; d < UniformDefaultCount; ++d) listed.insert(UniformDefaults[d].name);
  EXPECT_EQ(listed, initialised);

  int checked = 0;
  for (int k = 0; k < ProgramCount; ++k) {
    const GLuint program = CompileRecipe(BuiltInProduction(), k);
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
  const std::vector<std::string> es = ToEsFragments(RecipeSources(BuiltInProduction(), 13));
  std::string joined;
  for (const std::string& fragment : es) joined += fragment;
  EXPECT_EQ(joined.rfind("#version 300 es\n", 0), 0u);
  EXPECT_EQ(InitialisedUniforms(joined), std::set<std::string>()) << "an initialiser survived the ES rewrite";
  EXPECT_NE(joined.find("uniform float uLuminance;  // exposure gain"), std::string::npos) << "the comment after it stays";
}

// ES has no GL_CLAMP: the rewrite reads images that do not repeat through
// ClampedTexture from a texture that clamps to its edge. At the edges, past
// them and inside, it must give what the desktop's legacy clamp gives.
TEST(Programs, TheEsClampedLookupGivesWhatTheLegacyClampGives) {
  const std::vector<std::string> desktop = {
      "#version 420\n",
      "uniform sampler2D uImages[1];\n"
      "layout(location = 0) out vec4 outColor0;\n"
      "const vec2 Points[9] = vec2[9](vec2(-0.3, 0.5), vec2(1.2, 1.4), vec2(0.0, 0.0), vec2(0.05, 0.5),\n"
      "    vec2(0.97, 0.1), vec2(0.5, 0.5), vec2(0.3, 1.0), vec2(0.9, 0.95), vec2(0.6, -2.0));\n"
      "void main() { outColor0 = texture(uImages[0], Points[int(gl_FragCoord.x)]); }\n"};
  const std::vector<std::string> es = ToEsFragments(desktop, 1u);
  ASSERT_NE(es[1].find("ClampedTexture(uImages[0]"), std::string::npos);

  const std::vector<float> texels = Image(4, 4, [](int x, int y) {
    return Pixel{0.1f + 0.2f * float(x), 0.15f + 0.25f * float(y), float(x * y) * 0.1f, 1.0f};
  });
  const GLuint legacy = MakeFloatTexture(4, 4, texels);
  const GLuint edge = MakeFloatTexture(4, 4, texels);
  glBindTexture(GL_TEXTURE_2D, edge);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  const auto run = [](const std::vector<std::string>& sources, GLuint texture) {
    ShaderRun shader;
    for (const std::string& source : sources) shader.sources.push_back(source.c_str());
    shader.width = 9;
    shader.inputs = {texture};
    return RunShader(shader);
  };
  const ShaderOutput expected = run(desktop, legacy);
  const ShaderOutput actual = run(es, edge);
  ASSERT_TRUE(expected.linked) << expected.log;
  ASSERT_TRUE(actual.linked) << actual.log;
  for (int i = 0; i < 9; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.At(i, 0)[c], expected.At(i, 0)[c], 1e-4) << "point " << i << " channel " << c;
  }
  // The points past the edges do see the black border under the legacy clamp.
  EXPECT_LT(expected.At(0, 0)[3], 0.75f);
  glDeleteTextures(1, &legacy);
  glDeleteTextures(1, &edge);
}

// Which of a program's images repeat follows from the render graph: the
// render-once images (noise, lens dirt) repeat, every per-frame target does
// not, and no program reads both kinds through the same unit.
TEST(Programs, OnlyPerFrameImagesAreReadThroughTheClampedLookup) {
  for (int pass = 0; pass < PassCount; ++pass) {
    const unsigned clamped = NonRepeatingInputUnits(BuiltInProduction(), Passes[pass].program);
    const PassInputs& inputs = PassInputLists[pass];
    for (int i = 0; i < inputs.count; ++i) {
      bool isStatic = false;
      for (int t = 1; t < TargetCount; ++t) {
        const int first = TextureIndex(BuiltInProduction(),t, 0);
        if (inputs.textures[i] >= first && inputs.textures[i] < first + RenderTargets[t].attachments)
          isStatic = RenderTargets[t].isStatic != 0;
      }
      EXPECT_EQ((clamped >> i) & 1u, isStatic ? 0u : 1u) << "pass " << pass << " unit " << i;
    }
  }
}

