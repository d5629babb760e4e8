// The fragment files behind the live reload: the table of their paths agrees
// with the embedded fragments, every piece of an assembled recipe knows the
// fragment line it starts at, and opening a folder names what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "data/string_table.h"
#include "engine/program_assembly.h"
#include "modes/shader_reload.h"
#include "shader_copy.h"

namespace {

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The text of `fragment` from line `first` (counted from 1) on.
std::string FromLine(const std::string& fragment, int first) {
  size_t at = 0;
  for (int line = 1; line < first; ++line) at = fragment.find('\n', at) + 1;
  return fragment.substr(at);
}

}  // namespace

// CMake embeds each file of its fragment list under the file's name; the
// table must name the same file for each string-table entry, and cover every
// fragment a recipe uses and every file in the folder.
TEST(FragmentFiles, NameTheFileOfEveryEmbeddedFragment) {
  std::set<int32_t> listed;
  std::set<std::string> paths;
  for (const FragmentFile& row : FragmentFiles) {
    ASSERT_NE(row.path, nullptr) << "a row short of FragmentCount";
    const std::string path = std::string(SHADERS_DIR) + "/" + row.path;
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << row.path;
    EXPECT_EQ(ReadText(path), StringTable[row.string]) << row.path << " is not string " << row.string;
    EXPECT_TRUE(listed.insert(row.string).second) << "string " << row.string << " listed twice";
    paths.insert(row.path);
  }
  for (int i = 0; i < SourceCount; ++i) EXPECT_EQ(listed.count(SourceRecipe[i]), 1u) << "string " << SourceRecipe[i];

  std::set<std::string> inFolder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SHADERS_DIR))
    if (entry.path().extension() == ".glsl") inFolder.insert(entry.path().lexically_relative(SHADERS_DIR).string());
  EXPECT_EQ(inFolder, paths);
}

// The compiler numbers lines across all strings of a shader; tracing a line
// back needs each piece to be its fragment's text from the line it records.
TEST(FragmentFiles, EveryRecipePieceStartsAtTheFragmentLineItRecords) {
  int settings = 0;
  for (int k = 0; k < ProgramCount; ++k) {
    std::string joined;
    for (const RecipePiece& piece : RecipePieces(BuiltInProduction(), k, StringTable)) {
      joined += piece.text;
      if (piece.fragment < 0) {
        EXPECT_EQ(LineCount(piece.text), 1) << "program " << k << ": settings are whole lines";
        ++settings;
        continue;
      }
      const std::string rest = FromLine(StringTable[piece.fragment], piece.firstLine);
      EXPECT_EQ(rest.compare(0, piece.text.size(), piece.text), 0)
          << "program " << k << ", string " << piece.fragment << " from line " << piece.firstLine;
    }
    std::string sources;
    for (const std::string& source : RecipeSources(BuiltInProduction(), k)) sources += source;
    EXPECT_EQ(joined, sources) << "program " << k;
  }
  EXPECT_EQ(settings, 2) << "the two depth-of-field programs carry a #define line";
}

TEST(ShaderFolder, OpeningNamesTheMissingFolderOrFragment) {
  ShaderCopy copy;
  copy.Remove("post/DofHexMain.glsl");
  ShaderCopy whole;
  struct Case {
    std::string dir;
    std::string problem;
  };
  const Case cases[] = {
      {whole.dir, ""},
      {whole.dir + "/", ""},
      {copy.dir, "the shader folder " + copy.dir + " has no post/DofHexMain.glsl"},
      {copy.dir + "/nothing", "no shader folder at " + copy.dir + "/nothing"},
      {copy.Path("post/GradeMain.glsl"), "no shader folder at " + copy.Path("post/GradeMain.glsl")},
  };
  for (const Case& c : cases) {
    ShaderFolder folder;
    EXPECT_EQ(OpenShaderFolder(c.dir, BuiltInProduction(), folder), c.problem) << c.dir;
  }
}
