// The live reload on a copy of the real shaders/ folder: a save rebuilds
// exactly the programs that use the fragment and the next frame draws with
// them; a save that does not compile keeps the previous build and says once
// where the error is; a file that vanishes keeps its last text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/string_table.h"
#include "graph/pass_executor.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"
#include "host/engine.h"
#include "host/program_assembly.h"
#include "host/shader_reload.h"
#include "platform/headless.h"
#include "shader_copy.h"

namespace {

constexpr int Width = 128, Height = 72;  // the smallest 16:9 size whose 1/64 targets are not empty

// Every slot holds its program built from the embedded fragments, as after
// loading; and the folder has been polled once, finding nothing to do.
struct Reloading {
  ShaderCopy copy;
  ShaderFolder folder;
  RenderState state;

  Reloading() {
    for (int k = 0; k < ProgramCount; ++k) state.Programs[k] = CompileRecipe(k);
    EXPECT_EQ(OpenShaderFolder(copy.dir, folder), "");
    EXPECT_EQ(ReloadChangedShaders(folder, state).replacedCount, 0) << "the copy holds the embedded fragments";
  }
  ~Reloading() {
    for (GLuint program : state.Programs) glDeleteProgram(program);
  }

  // Polls, with everything the poll prints.
  ReloadResult Reload(std::string& said) {
    testing::internal::CaptureStderr();
    const ReloadResult result = ReloadChangedShaders(folder, state);
    said = testing::internal::GetCapturedStderr();
    return result;
  }
};

std::set<int> Chosen(const bool* chosen) {
  std::set<int> programs;
  for (int k = 0; k < ProgramCount; ++k)
    if (chosen[k]) programs.insert(k);
  return programs;
}

std::set<int> ChangedSlots(const GLuint* before, const GLuint* after) {
  std::set<int> programs;
  for (int k = 0; k < ProgramCount; ++k)
    if (before[k] != after[k]) programs.insert(k);
  return programs;
}

int MagentaPixels(const std::vector<uint8_t>& rgba) {
  int count = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) count += rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 255;
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Which programs a save of each fragment rebuilds, read off the recipes by
// hand: a world's settings serve that world's four programs, the depth of
// field's library both of its passes, and only the lens dirt and the noise
// texture draw into render-once targets.
struct SaveCase {
  const char* file;
  std::set<int> programs;
  bool rerunPrecalc;
};
const SaveCase SaveCases[] = {
    {"post/GradeMain.glsl", {13}, false},
    {"post/DofLibrary.glsl", {8, 9}, false},
    {"scene/WorldBConfig.glsl", {14, 15, 16, 17}, false},
    {"scene/NoiseTextureMain.glsl", {1}, true},
    {"scene/LensDirtMain.glsl", {0}, true},
};

}  // namespace

TEST(ShaderReload, ASaveRebuildsExactlyTheProgramsThatUseTheFragment) {
  Reloading reload;
  for (const SaveCase& save : SaveCases) {
    GLuint before[ProgramCount];
    std::copy(std::begin(reload.state.Programs), std::end(reload.state.Programs), before);
    reload.copy.Write(save.file, reload.copy.Read(save.file) + "// saved again, with a comment more\n");
    std::string said;
    const ReloadResult result = reload.Reload(said);
    EXPECT_EQ(said, "") << save.file;
    EXPECT_EQ(Chosen(result.replaced), save.programs) << save.file;
    EXPECT_EQ(result.replacedCount, int(save.programs.size())) << save.file;
    EXPECT_EQ(Chosen(result.failed), std::set<int>()) << save.file;
    EXPECT_EQ(result.rerunPrecalc, save.rerunPrecalc) << save.file;
    EXPECT_EQ(ChangedSlots(before, reload.state.Programs), save.programs) << save.file;
    for (int k : save.programs) EXPECT_FALSE(glIsProgram(before[k])) << "the old build of program " << k << " is freed";

    EXPECT_EQ(reload.Reload(said).replacedCount, 0) << save.file << ": nothing new on the next poll";
  }
  // Touching a file without changing its text rebuilds nothing.
  reload.copy.Write("post/GradeMain.glsl", reload.copy.Read("post/GradeMain.glsl"));
  std::string said;
  EXPECT_EQ(reload.Reload(said).replacedCount, 0);
}

TEST(ShaderReload, TheNextFrameDrawsWithTheNewBuild) {
  Reloading reload;
  RenderState& state = reload.state;
  state.ScreenWidth = Width;
  state.ScreenHeight = Height;
  state.ScreenFramebuffer = CreateScreenFramebuffer(Width, Height);
  ASSERT_EQ(CreateRenderTargets(state), "");
  ASSERT_TRUE(RenderFrame(state, 0, 0, true));
  const float beats = 20;
  ASSERT_TRUE(RenderFrame(state, beats / BeatsPerSecond, beats, false));
  EXPECT_EQ(MagentaPixels(ReadScreen(state.ScreenFramebuffer, Width, Height)), 0);

  const char* grade = "post/GradeMain.glsl";
  reload.copy.Write(grade, Replaced(reload.copy.Read(grade), "outColor0 = vec4(colour, 1.0);",
                                    "outColor0 = vec4(1.0, 0.0, 1.0, 1.0);"));
  std::string said;
  ASSERT_EQ(reload.Reload(said).replacedCount, 1) << said;
  ASSERT_TRUE(RenderFrame(state, beats / BeatsPerSecond, beats, false));
  EXPECT_EQ(MagentaPixels(ReadScreen(state.ScreenFramebuffer, Width, Height)), Width * Height);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A line that cannot compile, added at the end of a fragment: the grading,
// second in its program, and the depth of field's library, first in two
// programs, behind whose #version line the assembly inserts a #define line
// that the trace must count.
TEST(ShaderReload, ABrokenSaveKeepsThePreviousBuildSaysWhereOnceAndTheFixTakesOver) {
  const SaveCase broken[] = {{"post/GradeMain.glsl", {13}, false}, {"post/DofLibrary.glsl", {8, 9}, false}};
  Reloading reload;
  for (const SaveCase& save : broken) {
    GLuint before[ProgramCount];
    std::copy(std::begin(reload.state.Programs), std::end(reload.state.Programs), before);
    const std::string original = reload.copy.Read(save.file);
    reload.copy.Write(save.file, original + "float brokenOnPurpose = undeclaredOnPurpose;\n");
    std::string said;
    ReloadResult result = reload.Reload(said);
    EXPECT_EQ(Chosen(result.failed), save.programs) << save.file;
    EXPECT_EQ(result.replacedCount, 0) << save.file;
    EXPECT_EQ(ChangedSlots(before, reload.state.Programs), std::set<int>()) << save.file;

    // Every line the compiler said points at the added line, each once, and
    // one more line names the programs that keep running.
    const std::string where = reload.copy.Path(save.file) + ":" + std::to_string(LineCount(original) + 1) + ": ";
    const std::vector<std::string> lines = Lines(said);
    ASSERT_GE(lines.size(), 2u) << said;
    EXPECT_NE(lines[0].find("undeclaredOnPurpose"), std::string::npos) << said;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind("beatmarch: " + where, 0), 0u) << said;
      for (size_t j = 0; j < i; ++j) EXPECT_NE(lines[i], lines[j]) << "said twice:\n" << said;
    }
    EXPECT_EQ(lines.back().rfind("beatmarch: the previous build keeps running in program", 0), 0u) << said;
    EXPECT_EQ(reload.Reload(said).replacedCount, 0);
    EXPECT_EQ(said, "") << save.file << ": the next poll says nothing more";

    reload.copy.Write(save.file, original);
    result = reload.Reload(said);
    EXPECT_EQ(said, "") << save.file;
    EXPECT_EQ(Chosen(result.replaced), save.programs) << save.file;
    EXPECT_EQ(ChangedSlots(before, reload.state.Programs), save.programs) << save.file;
  }
}

TEST(ShaderReload, AVanishedFragmentKeepsItsLastTextUntilItReturns) {
  Reloading reload;
  GLuint before[ProgramCount];
  std::copy(std::begin(reload.state.Programs), std::end(reload.state.Programs), before);
  const char* library = "post/DofLibrary.glsl";
  const std::string original = reload.copy.Read(library);
  reload.copy.Remove(library);
  std::string said;
  ReloadResult result = reload.Reload(said);
  EXPECT_EQ(said, "beatmarch: " + reload.copy.Path(library) +
                      " is gone or cannot be read; its programs keep running as they are\n");
  EXPECT_EQ(result.replacedCount + int(Chosen(result.failed).size()), 0);
  EXPECT_EQ(ChangedSlots(before, reload.state.Programs), std::set<int>());
  EXPECT_EQ(reload.Reload(said).replacedCount, 0);
  EXPECT_EQ(said, "") << "said once";

  // Meanwhile a save of the second pass builds it with the library's last text.
  const char* hex = "post/DofHexMain.glsl";
  reload.copy.Write(hex, reload.copy.Read(hex) + "// saved again\n");
  EXPECT_EQ(Chosen(reload.Reload(said).replaced), std::set<int>({9})) << said;

  // Back, changed: both passes take it.
  reload.copy.Write(library, original + "// back\n");
  EXPECT_EQ(Chosen(reload.Reload(said).replaced), std::set<int>({8, 9})) << said;
  EXPECT_EQ(said, "");
}
