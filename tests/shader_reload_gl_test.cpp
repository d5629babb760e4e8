// The live reload on a copy of the real shaders/ folder: a save rebuilds
// exactly the programs that use the fragment and the next frame draws with
// them, once the save has settled (a save in two pieces is built whole); a
// save that does not compile keeps the previous build and says once
// where the error is; a file that vanishes, or becomes something else than a
// small regular file, keeps its last text; an undone rebuild brings the
// previous build back until the next save.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/string_table.h"
#include "graph/pass_executor.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"
#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/program_assembly.h"
#include "modes/shader_reload.h"
#include "platform/headless.h"
#include "platform/save_settle.h"
#include "shader_copy.h"

namespace {

constexpr int Width = 128, Height = 72;  // the smallest 16:9 size whose 1/64 targets are not empty

// Every slot holds its program built from the embedded fragments, as after
// loading; and the folder has been polled until its files settled, finding
// nothing to do.
struct Reloading {
  ShaderCopy copy;
  ShaderFolder folder;
  RenderState state;
  double nowMs = 1000;  // the clock the saves settle by

  Reloading() {
    for (int k = 0; k < ProgramCount; ++k) state.Programs[k] = CompileRecipe(BuiltInProduction(), k);
    EXPECT_EQ(OpenShaderFolder(copy.dir, BuiltInProduction(), folder), "");
    std::string said;
    EXPECT_EQ(Reload(said).replacedCount, 0) << "the copy holds the embedded fragments";
  }
  ~Reloading() {
    for (GLuint program : state.Programs) glDeleteProgram(program);
  }

  // Polls on seeing a save, which reads nothing yet, and once it has been
  // still for the settle time; with everything the polls print.
  ReloadResult Reload(std::string& said) {
    testing::internal::CaptureStderr();
    const ReloadResult seen = ReloadChangedShaders(folder, state, nowMs);
    nowMs += SaveSettleMs;
    const ReloadResult result = ReloadChangedShaders(folder, state, nowMs);
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.replacedCount + seen.refusals.size() + seen.errors.size(), 0u) << "read before the save settled";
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

// The grading with every pixel magenta.
std::string MagentaGrade(const std::string& grade) {
  return Replaced(grade, "outColor0 = vec4(colour, 1.0);", "outColor0 = vec4(1.0, 0.0, 1.0, 1.0);");
}

const std::string& TextOfFile(const ShaderFolder& folder, const std::string& file) {
  for (const FragmentFile& row : FragmentFiles)
    if (file == row.path) return folder.strings[row.string];
  ADD_FAILURE() << "no fragment file " << file;
  return folder.strings[0];
}

// A screen and render targets for the reload's programs to draw into.
void MakeTargets(RenderState& state) {
  state.ScreenWidth = Width;
  state.ScreenHeight = Height;
  state.ScreenFramebuffer = CreateScreenFramebuffer(Width, Height);
  ASSERT_EQ(CreateRenderTargets(state), "");
  ASSERT_TRUE(RenderFrame(state, 0, 0, true));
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
    GLuint before[MaxPrograms];
    std::copy(std::begin(reload.state.Programs), std::end(reload.state.Programs), before);
    reload.copy.Write(save.file, reload.copy.Read(save.file) + "// saved again, with a comment more\n");
    std::string said;
    ReloadResult result = reload.Reload(said);
    EXPECT_EQ(said, "") << save.file;
    EXPECT_EQ(Chosen(result.replaced), save.programs) << save.file;
    EXPECT_EQ(result.replacedCount, int(save.programs.size())) << save.file;
    EXPECT_EQ(Chosen(result.failed), std::set<int>()) << save.file;
    EXPECT_EQ(result.rerunPrecalc, save.rerunPrecalc) << save.file;
    EXPECT_EQ(ChangedSlots(before, reload.state.Programs), save.programs) << save.file;
    EXPECT_EQ(ChangedFileList(reload.folder, result), reload.copy.Path(save.file));
    for (int k : save.programs) {
      EXPECT_EQ(result.previous[k], before[k]) << "the old build of program " << k << " waits to be settled";
      EXPECT_TRUE(glIsProgram(before[k])) << "program " << k;
    }
    KeepRebuild(result);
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
  MakeTargets(state);
  const float beats = 20;
  ASSERT_TRUE(RenderFrame(state, beats / BeatsPerSecond, beats, false));
  EXPECT_EQ(MagentaPixels(ReadScreen(state.ScreenFramebuffer, Width, Height)), 0);

  const char* grade = "post/GradeMain.glsl";
  reload.copy.Write(grade, MagentaGrade(reload.copy.Read(grade)));
  std::string said;
  ASSERT_EQ(reload.Reload(said).replacedCount, 1) << said;
  ASSERT_TRUE(RenderFrame(state, beats / BeatsPerSecond, beats, false));
  EXPECT_EQ(MagentaPixels(ReadScreen(state.ScreenFramebuffer, Width, Height)), Width * Height);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// `cp` over a fragment truncates it and writes it in pieces; a poll between
// two finds a grading without its main. Saved so, with a pause well within
// the settle time, it is built once whole and nothing is said.
TEST(ShaderReload, AFragmentSavedInPlaceInTwoPiecesIsBuiltWhole) {
  Reloading reload;
  const char* grade = "post/GradeMain.glsl";
  const std::string saved = MagentaGrade(reload.copy.Read(grade));
  const std::string firstPiece = saved.substr(0, saved.find("void main()"));
  testing::internal::CaptureStderr();
  std::ofstream(reload.copy.Path(grade), std::ios::binary | std::ios::trunc) << firstPiece;
  EXPECT_EQ(ReloadChangedShaders(reload.folder, reload.state, reload.nowMs).errors.size(), 0u);
  reload.nowMs += SaveSettleMs / 2;
  std::ofstream(reload.copy.Path(grade), std::ios::binary | std::ios::app) << saved.substr(firstPiece.size());
  EXPECT_EQ(ReloadChangedShaders(reload.folder, reload.state, reload.nowMs).errors.size(), 0u);
  reload.nowMs += SaveSettleMs * 3 / 4;
  EXPECT_EQ(ReloadChangedShaders(reload.folder, reload.state, reload.nowMs).errors.size(), 0u)
      << "the first piece would have settled by now, the rest not yet";
  reload.nowMs += SaveSettleMs / 4;
  ReloadResult result = ReloadChangedShaders(reload.folder, reload.state, reload.nowMs);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Chosen(result.replaced), std::set<int>({13}));
  EXPECT_EQ(TextOfFile(reload.folder, grade), saved);
  KeepRebuild(result);
}

// A line that cannot compile, added at the end of a fragment: the grading,
// second in its program, and the depth of field's library, first in two
// programs, behind whose #version line the assembly inserts a #define line
// that the trace must count.
TEST(ShaderReload, ABrokenSaveKeepsThePreviousBuildSaysWhereOnceAndTheFixTakesOver) {
  const struct {
    SaveCase save;
    const char* keepsRunning;  // the last line, naming the programs by number and name
  } broken[] = {
      {{"post/GradeMain.glsl", {13}, false}, "program 13 (GradeMain)"},
      {{"post/DofLibrary.glsl", {8, 9}, false}, "programs 8 (DofVerticalMain), 9 (DofHexMain)"},
  };
  Reloading reload;
  for (const auto& [save, keepsRunning] : broken) {
    GLuint before[MaxPrograms];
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
    EXPECT_EQ(lines.back(), std::string("beatmarch: the previous build keeps running in ") + keepsRunning +
                                " until a save that compiles");
    // The traced lines are kept for the window too, as said.
    ASSERT_EQ(result.errors.size() + 1, lines.size()) << said;
    for (size_t i = 0; i < result.errors.size(); ++i) EXPECT_EQ("beatmarch: " + result.errors[i], lines[i]);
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
  GLuint before[MaxPrograms];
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

// Only regular files are read, and only small ones: a FIFO would block the
// open, a link to /dev/zero never end. Each is said once and the programs
// keep running; a regular file in its place is taken at the next poll.
TEST(ShaderReload, WhatIsNoSmallRegularFileIsRefusedOnceAndTheProgramsStay) {
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    std::string said;
  };
  const Case cases[] = {
#ifndef _WIN32
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       "is a FIFO, not a regular file"},
      {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "is a device, not a regular file"},
#endif
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
       "is a folder, not a regular file"},
      {"a file over the limit",
       [](const std::string& path) {
         std::ofstream(path) << "void main() {}\n";
         std::filesystem::resize_file(path, FragmentByteLimit + 1);
       },
       "is larger than 4 MiB, too large for a fragment file"},
  };
  const char* grade = "post/GradeMain.glsl";
  Reloading reload;
  const std::string path = reload.copy.Path(grade);
  const std::string original = reload.copy.Read(grade);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GLuint before[MaxPrograms];
    std::copy(std::begin(reload.state.Programs), std::end(reload.state.Programs), before);
    std::filesystem::remove_all(path);
    c.make(path);
    std::string said;
    const ReloadResult result = reload.Reload(said);
    EXPECT_EQ(said, "beatmarch: " + path + " " + c.said + "; its programs keep running as they are\n");
    EXPECT_EQ(result.refusals,
              std::vector<std::string>({path + " " + c.said + "; its programs keep running as they are"}));
    EXPECT_EQ(result.replacedCount + int(Chosen(result.failed).size()), 0);
    EXPECT_EQ(ChangedSlots(before, reload.state.Programs), std::set<int>());
    EXPECT_EQ(reload.Reload(said).replacedCount, 0);
    EXPECT_EQ(said, "") << "said once";

    std::filesystem::remove_all(path);
    reload.copy.Write(grade, original + "// back after " + c.what + "\n");
    EXPECT_EQ(Chosen(reload.Reload(said).replaced), std::set<int>({13})) << said;
    EXPECT_EQ(said, "");
  }
#ifndef _WIN32
  // A link to a regular file is read as that file.
  const std::string elsewhere = reload.copy.dir + "/linked.glsl";
  std::ofstream(elsewhere) << original << "// through a link\n";
  std::filesystem::remove(path);
  std::filesystem::create_symlink(elsewhere, path);
  std::string said;
  EXPECT_EQ(Chosen(reload.Reload(said).replaced), std::set<int>({13})) << said;
  EXPECT_EQ(TextOfFile(reload.folder, grade), original + "// through a link\n");
#endif
}

// What development mode does with a build that draws too slowly: the previous
// build is back in its slot and draws, the undone one is freed, its file is
// not read again until it changes, a rebuild of another program would take
// the earlier text, and the next save is tried again.
TEST(ShaderReload, AnUndoneRebuildRunsThePreviousBuildUntilTheNextSave) {
  Reloading reload;
  RenderState& state = reload.state;
  MakeTargets(state);
  const float beats = 20;
  const char* grade = "post/GradeMain.glsl";
  const std::string original = reload.copy.Read(grade);
  const GLuint loaded = state.Programs[13];

  reload.copy.Write(grade, MagentaGrade(original));
  std::string said;
  ReloadResult result = reload.Reload(said);
  ASSERT_EQ(result.replacedCount, 1) << said;
  const GLuint undone = state.Programs[13];
  UndoRebuild(reload.folder, state, result);
  EXPECT_EQ(state.Programs[13], loaded);
  EXPECT_FALSE(glIsProgram(undone));
  EXPECT_EQ(TextOfFile(reload.folder, grade), original);
  ASSERT_TRUE(RenderFrame(state, beats / BeatsPerSecond, beats, false));
  EXPECT_EQ(MagentaPixels(ReadScreen(state.ScreenFramebuffer, Width, Height)), 0);
  EXPECT_EQ(reload.Reload(said).replacedCount, 0) << "the file is read again only when it changes";

  reload.copy.Write(grade, MagentaGrade(original) + "// saved again\n");
  result = reload.Reload(said);
  ASSERT_EQ(result.replacedCount, 1) << said;
  KeepRebuild(result);
  ASSERT_TRUE(RenderFrame(state, beats / BeatsPerSecond, beats, false));
  EXPECT_EQ(MagentaPixels(ReadScreen(state.ScreenFramebuffer, Width, Height)), Width * Height);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
