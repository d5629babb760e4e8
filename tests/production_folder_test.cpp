// Production folders read from text: a small production reads into the graph
// it describes, every fault is refused with its one line, and the demo
// written as a folder reads back to the same graph and timeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/production.h"
#include "data/production_folder.h"
#include "data/timeline_file.h"

namespace {

// The text opens with "#version 410", which the reader asks of a program's first file, and
// declares the uFlash and uTint uniforms that the timeline track and the blur's constants name.
const char* const Shader =
    "#version 410\nuniform vec2 uResolution;\nuniform float uFlash;\nuniform vec3 uTint;\nuniform sampler2D uImages[2];\n"
    "out vec4 outColor0;\nvoid main() { outColor0 = vec4(uTint * uFlash, 1.0); }\n";

// A world into a target of two images, a blur of one into a smaller target,
// and a grading into the screen; two lists.
const char* const SmallProduction =
    "name = \"small\"\n"                              // 1
    "tempo = 120\n"                                   // 2
    "size = [320, 180]\n"                             // 3
    "[[target]]\n"                                    // 4
    "name = \"scene\"\n"                              // 5
    "attachments = [\"colour\", \"depth\"]\n"         // 6
    "[[target]]\n"                                    // 7
    "name = \"half\"\n"                               // 8
    "size = \"1/2\"\n"                                // 9
    "format = \"rgba16f\"\n"                          // 10
    "[[program]]\n"                                   // 11
    "name = \"world\"\n"                              // 12
    "files = [\"shaders/world.glsl\"]\n"              // 13
    "defines = [\"STEPS 64\"]\n"                      // 14
    "[[pass]]\n"                                      // 15
    "name = \"world\"\n"                              // 16
    "program = \"world\"\n"                           // 17
    "target = \"scene\"\n"                            // 18
    "[[pass]]\n"                                      // 19
    "name = \"blur\"\n"                               // 20
    "program = \"world\"\n"                           // 21
    "target = \"half\"\n"                             // 22
    "inputs = [\"colour\"]\n"                         // 23
    "constants = { uTint = [1, 0.5, 0.25], uFlash = 2 }\n"  // 24
    "[[pass]]\n"                                      // 25
    "name = \"grade\"\n"                              // 26
    "program = \"world\"\n"                           // 27
    "target = \"screen\"\n"                           // 28
    "inputs = [\"colour\", \"depth\"]\n"              // 29
    "[[list]]\n"                                      // 30
    "name = \"main\"\n"                               // 31
    "passes = [\"world\", \"blur\", \"grade\"]\n"     // 32
    "[[list]]\n"                                      // 33
    "name = \"plain\"\n"                              // 34
    "passes = [\"world\", \"grade\"]\n";              // 35

// Two scenes, of length 8 over the list "main" and of length 4 over "plain"; the first carries one
// track on uFlash. The lists named here must exist in the production, or the read is refused.
const char* const SmallTimeline =
    "[[scene]]\nlength = 8\npass_list = \"main\"\n"
    "  [[scene.track]]\n  uniform = \"uFlash\"\n  x = [[0, 1, 0, 0], [4, 0]]\n"
    "[[scene]]\nlength = 4\npass_list = \"plain\"\n";

// Reads under the folder name "small", which starts every message ("small/production.toml:…"); by
// default the folder holds the shader and the timeline, and tests that need a file missing or
// changed pass their own list.
std::string Read(const std::string& production, Production& read,
                 const std::vector<FolderFile>& files = {{"shaders/world.glsl", Shader}, {"timeline.toml", SmallTimeline}}) {
  return ReadProductionText(production, files, "small", read);
}

// The production with line `line` (from 1) replaced by `text` (several lines, or none).
std::string WithLine(int line, const std::string& text) {
  std::string production = SmallProduction;
  size_t start = 0;
  for (int l = 1; l < line; ++l) start = production.find('\n', start) + 1;
  const size_t end = production.find('\n', start) + 1;
  // An empty text removes the line and later lines move up by one; "tempo = 0" comes back as
  // "tempo = 0\n" and keeps the numbering, which the expected line numbers rely on.
  return production.replace(start, end - start, text.empty() ? "" : text + "\n");
}

}  // namespace

TEST(ProductionFolder, ASmallProductionReadsIntoItsGraph) {
  Production p;
  // An empty string is the reader's way of saying nothing was refused; every check below needs a
  // full read, so it asserts.
  ASSERT_EQ(Read(SmallProduction, p), "");
  EXPECT_EQ(p.name, "small");
  // A tempo of 120 beats per minute is 120 / 60 = 2 beats per second.
  EXPECT_FLOAT_EQ(p.beatsPerSecond, 2.0f);
  EXPECT_EQ(p.width, 320);
  // Three targets from two tables: the screen sits at index 0 (the grade pass that draws "screen"
  // gets target 0), then "scene" at 1 and "half" at 2.
  ASSERT_EQ(TargetCountOf(p), 3);
  EXPECT_EQ(p.targets[1].attachments, 2);
  // Texture numbers run over the attachments of the named targets in order: scene's colour 0, its
  // depth 1, half's image 2; the screen adds none.
  EXPECT_EQ(TextureName(p, 1), "depth");
  // The size "1/2" is kept as a divisor of 2 rather than as a width and height.
  EXPECT_EQ(p.targets[2].divisor, 2);
  EXPECT_EQ(p.targets[2].format, FormatRgba16F);
  ASSERT_EQ(ProgramCountOf(p), 1);
  EXPECT_EQ(p.programs[0].defines, std::vector<std::string>({"STEPS 64"}));
  // A program's fragments are indices into the string pool, and the pool holds the whole text of
  // the shader file.
  EXPECT_EQ(p.strings[size_t(p.programs[0].fragments[0])], Shader);
  ASSERT_EQ(PassCountOf(p), 3);
  EXPECT_EQ(p.passes[2].target, 0) << "the screen";
  EXPECT_EQ(p.passes[2].inputs.count, 2);
  // The inputs ["colour", "depth"] resolve by attachment name to textures 0 and 1.
  EXPECT_EQ(p.passes[2].inputs.textures[1], 1) << "the scene's second image";
  EXPECT_EQ(TextureIndex(p, 2, 0), 2) << "half's one image follows the scene's two";
  // The constants in the file's order, their values in the pool.
  const ProductionConstants& constants = p.passes[1].constants;
  ASSERT_EQ(constants.count, 2);
  EXPECT_EQ(p.strings[size_t(constants.entries[0].name)], "uTint");
  EXPECT_EQ(constants.entries[0].components, 3);
  // A constant's values sit in constantValues from its offset on: uTint is [1, 0.5, 0.25], so
  // offset + 1 holds 0.5.
  EXPECT_EQ(p.constantValues[size_t(constants.entries[0].offset) + 1], 0.5f);
  EXPECT_EQ(p.strings[size_t(constants.entries[1].name)], "uFlash");
  // The lists and the timeline over them.
  EXPECT_EQ(PassListNamed(p, "plain"), EntriesOf(p, PassListNamed(p, "main")).end);
  ASSERT_EQ(p.timeline.sceneCount, 2);
  EXPECT_EQ(p.timeline.scenePassLists[1], PassListNamed(p, "plain"));
  // A track keeps its uniform as an index into the timeline's names.
  EXPECT_STREQ(p.timeline.names[TrackUniform(SceneTrack(p.timeline, 0, 0))], "uFlash");
  EXPECT_FALSE(IsPostPass(p, 1)) << "only the passes every list ends with";
  EXPECT_TRUE(IsPostPass(p, 2));
  // With one list, the passes from the first that reads the frame's picture.
  Production one;
  // Cut just before the second [[list]] table, so only "main" remains. The timeline must change
  // with it, since a scene naming "plain" would now be refused.
  const std::string single = std::string(SmallProduction).substr(0, std::string(SmallProduction).find("[[list]]\nname = \"plain\""));
  ASSERT_EQ(Read(single, one, {{"shaders/world.glsl", Shader}, {"timeline.toml", "[[scene]]\nlength = 4\npass_list = \"main\"\n"}}), "");
  // With one list, the post passes start at blur, the first to read colour; world reads nothing
  // and is not one.
  EXPECT_FALSE(IsPostPass(one, 0));
  EXPECT_TRUE(IsPostPass(one, 1));
  EXPECT_TRUE(IsPostPass(one, 2));
}

TEST(ProductionFolder, EachFaultIsRefusedWithItsLine) {
  const struct {
    const char* what;
    std::string production;
    // The expected message is "folder/file:line:column: text", with the column at the offending
    // value: in "tempo = 0" the 0 stands in column 9. A fault that belongs to no line, such as a
    // missing tempo or no lists, is given at 1:1.
    std::string line;
  } cases[] = {
      {"no tempo", WithLine(2, ""), "small/production.toml:1:1: no tempo (beats per minute)"},
      {"a tempo of 0", WithLine(2, "tempo = 0"), "small/production.toml:2:9: tempo must lie from 1 to 1000 beats per minute"},
      {"an unknown key", WithLine(3, "sise = [1, 2]"), "small/production.toml:3:1: unknown key \"sise\""},
      {"a target named twice", WithLine(8, "name = \"scene\""),
       "small/production.toml:8:8: target \"scene\": another target has the name \"scene\""},
      {"a target called the screen", WithLine(8, "name = \"screen\""),
       "small/production.toml:8:8: target \"screen\": the screen is there already: give a target another name"},
      {"a size of 1/0", WithLine(9, "size = \"1/0\""),
       "small/production.toml:9:8: target \"half\": size must be \"screen\", \"1/N\" (N from 1 to 1024) or [width, height]"},
      {"an unknown format", WithLine(10, "format = \"rgb9\""),
       "small/production.toml:10:10: target \"half\": format must be \"rgba32f\", \"rgba16f\" or \"rgba8\""},
      {"nine attachments", WithLine(6, "attachments = 9"),
       "small/production.toml:6:15: target \"scene\": attachments must be a whole number from 1 to 8"},
      {"a missing shader file", WithLine(13, "files = [\"shaders/none.glsl\"]"),
       "small/production.toml:13:10: program \"world\": no shader file \"shaders/none.glsl\" in small"},
      {"an absolute path", WithLine(13, "files = [\"/etc/passwd\"]"),
       "small/production.toml:13:10: program \"world\": file \"/etc/passwd\" is not a path inside the production's "
       "folder (give it relative to the folder, with /)"},
      {"a path that climbs out", WithLine(13, "files = [\"shaders/../../x.glsl\"]"),
       "small/production.toml:13:10: program \"world\": file \"shaders/../../x.glsl\" climbs out of the production's "
       "folder"},
      {"a define on two lines", WithLine(14, "defines = [\"A\\nB\"]"),
       "small/production.toml:14:12: program \"world\": a define must be \"NAME\" or \"NAME VALUE\" on one line"},
      {"an unknown program", WithLine(21, "program = \"wrold\""),
       "small/production.toml:21:11: pass \"blur\": no program is named \"wrold\""},
      {"an unknown target", WithLine(22, "target = \"halve\""),
       "small/production.toml:22:10: pass \"blur\": no target is named \"halve\" (nor is it \"screen\")"},
      {"a pass reading its own target", WithLine(23, "inputs = [\"half\"]"),
       "small/production.toml:23:11: pass \"blur\": input 0 \"half\" is an image of the target it draws into"},
      {"an unknown texture", WithLine(23, "inputs = [\"color\"]"),
       "small/production.toml:23:11: pass \"blur\": input 0: no target or attachment is named \"color\""},
      {"a constant of five numbers", WithLine(24, "constants = { uTint = [1, 2, 3, 4, 5] }"),
       "small/production.toml:24:23: pass \"blur\": constant \"uTint\" must be a number or 1 to 4 numbers"},
      {"a pass named twice", WithLine(26, "name = \"blur\""),
       "small/production.toml:26:8: pass \"blur\": another pass has the name \"blur\""},
      {"a list reading what it never draws", WithLine(35, "passes = [\"grade\"]"),
       "small/production.toml:35:11: list \"plain\": pass \"grade\" reads \"colour\", which no pass of the list draws"},
      {"a list of an unknown pass", WithLine(35, "passes = [\"world\", \"graed\"]"),
       "small/production.toml:35:20: list \"plain\": no pass is named \"graed\""},
      {"a name with a comma", WithLine(34, "name = \"a,b\""),
       "small/production.toml:34:8: list: name \"a,b\" holds a control character, a quote, a backslash or a comma"},
      {"no lists", std::string(SmallProduction).substr(0, std::string(SmallProduction).find("[[list]]")),
       "small/production.toml:1:1: no [[list]] table: a production needs at least one"},
  };
  for (const auto& c : cases) {
    // A fresh production for each case, so the count checked after the read shows only what this
    // refused read left behind.
    Production p;
    EXPECT_EQ(Read(c.production, p), c.line) << c.what;
    EXPECT_EQ(TargetCountOf(p), 0) << c.what << ": a refusal leaves the production alone";
  }
}

TEST(ProductionFolder, TheFilesItNamesMustBeThereAndRead) {
  Production p;
  // Only the shader is given. The missing timeline is named by its path in the folder, with no
  // line or column.
  EXPECT_EQ(Read(SmallProduction, p, {{"shaders/world.glsl", Shader}}),
            "small/timeline.toml: no such file (the production's timeline)");
  // A first file without its #version line is charged to the program's files value, at 13:10, not
  // to the shader file itself.
  EXPECT_EQ(Read(SmallProduction, p, {{"shaders/world.glsl", "void main() {}\n"}, {"timeline.toml", SmallTimeline}}),
            "small/production.toml:13:10: program \"world\": the first file must begin with its #version line "
            "(\"#version 410\", the desktop dialect)");
  // The timeline is read against the production: its lists and uniforms.
  const std::string other = std::string(SmallTimeline) + "  [[scene.track]]\n  uniform = \"uTint\"\n  x = 1\n";
  // uTint is a vec3, so a track that gives it x alone is refused.
  EXPECT_EQ(Read(SmallProduction, p, {{"shaders/world.glsl", Shader}, {"timeline.toml", other}}),
            "small/timeline.toml:12:7: scene 1, track uTint: its uniform takes x, y and z, not x");
  // A list name the production lacks is refused at the quote that opens it (3:13), and the message
  // lists the names that would do.
  const std::string unknown = "[[scene]]\nlength = 8\npass_list = \"A\"\n";
  EXPECT_EQ(Read(SmallProduction, p, {{"shaders/world.glsl", Shader}, {"timeline.toml", unknown}}),
            "small/timeline.toml:3:13: scene 0: pass_list must name a pass list of the render graph: \"main\" or "
            "\"plain\"");
}

TEST(ProductionFolder, PathsStayInsideTheFolder) {
  const struct {
    const char* path;
    bool usable;
  } cases[] = {{"shaders/a.glsl", true}, {"a.glsl", true},       {"x/y/z.glsl", true},     {"", false},
               {"/a.glsl", false},       {"../a.glsl", false},   {"a/../../b", false},     {"a/./b", false},
               {"a//b", false},          {"C:/a.glsl", false},   {"a\\b.glsl", false},     {"..", false},
               {"a/", false}};
  // An empty answer means the path is usable, and any other text is the reason. "a/./b", "a//b"
  // and a trailing slash are refused although they stay inside; "a/../../b" climbs two levels from
  // one and leaves the folder.
  for (const auto& c : cases) EXPECT_EQ(ProductionPathProblem(c.path).empty(), c.usable) << "\"" << c.path << "\"";
}

// The demo written as a folder reads back to the graph it was written from:
// the same targets, programs' texts and defines, passes and lists, and the
// timeline's scenes, keys and names.
TEST(ProductionFolder, TheDemoWrittenAsAFolderReadsBackToItsGraph) {
  const Production& demo = BuiltInProduction();
  // The demo written as folder files, with production.toml first (asserted next), so that its text
  // can be read with the rest of the list as the folder.
  const std::vector<FolderFile> files = ProductionFolderFiles(demo);
  ASSERT_EQ(files[0].path, "production.toml");
  Production read;
  // The whole list is passed as the folder, so the reader finds the demo's shaders and timeline
  // among the written files.
  ASSERT_EQ(ReadProductionText(files[0].text, files, "demo", read), "");
  // Compared exactly: writing and reading the tempo must lose no precision.
  EXPECT_EQ(read.beatsPerSecond, demo.beatsPerSecond);
  ASSERT_EQ(TargetCountOf(read), TargetCountOf(demo));
  for (int t = 0; t < TargetCountOf(demo); ++t) {
    const ProductionTarget &a = read.targets[size_t(t)], &b = demo.targets[size_t(t)];
    // Compared field by field, the attachment names included, since a target's texture numbers and
    // its inputs' names follow from them.
    EXPECT_TRUE(a.name == b.name && a.attachments == b.attachments && a.width == b.width && a.height == b.height &&
                a.divisor == b.divisor && a.once == b.once && a.format == b.format &&
                a.attachmentNames == b.attachmentNames)
        << "target " << t;
  }
  ASSERT_EQ(ProgramCountOf(read), ProgramCountOf(demo));
  for (int k = 0; k < ProgramCountOf(demo); ++k) {
    const ProductionProgram &a = read.programs[size_t(k)], &b = demo.programs[size_t(k)];
    EXPECT_EQ(a.defines, b.defines) << "program " << k;
    ASSERT_EQ(a.fragments.size(), b.fragments.size()) << "program " << k;
    for (size_t f = 0; f < a.fragments.size(); ++f) {
      // Compared by text through each production's own string pool, since the same text can sit at
      // different indices in the two pools.
      EXPECT_EQ(read.strings[size_t(a.fragments[f])], demo.strings[size_t(b.fragments[f])]) << "program " << k;
    }
  }
  ASSERT_EQ(PassCountOf(read), PassCountOf(demo));
  for (int pass = 0; pass < PassCountOf(demo); ++pass) {
    const ProductionPass &a = read.passes[size_t(pass)], &b = demo.passes[size_t(pass)];
    // Inputs are compared as ranges of texture numbers, up to each side's count.
    EXPECT_TRUE(a.name == b.name && a.program == b.program && a.target == b.target &&
                std::equal(a.inputs.textures, a.inputs.textures + a.inputs.count, b.inputs.textures,
                           b.inputs.textures + b.inputs.count))
        << "pass " << pass;
    ASSERT_EQ(a.constants.count, b.constants.count) << "pass " << pass;
    for (int c = 0; c < a.constants.count; ++c) {
      const PassConstant &x = a.constants.entries[c], &y = b.constants.entries[c];
      EXPECT_EQ(read.strings[size_t(x.name)], demo.strings[size_t(y.name)]);
      // Each constant's values are compared from its own offset, for its number of components, in
      // each production's value pool.
      EXPECT_TRUE(std::equal(read.constantValues.begin() + x.offset, read.constantValues.begin() + x.offset + x.components,
                             demo.constantValues.begin() + y.offset))
          << "pass " << pass;
    }
  }
  EXPECT_EQ(read.listStorage, demo.listStorage);
  EXPECT_EQ(read.reflectionTint, demo.reflectionTint);
  ASSERT_EQ(read.edgeClamped.size(), demo.edgeClamped.size());
  // The bound is compared by its text in the two pools, not by pool index.
  EXPECT_EQ(read.strings[size_t(read.edgeClamped[0].bound)], demo.strings[size_t(demo.edgeClamped[0].bound)]);
  // The timeline: the same written text is the same timeline.
  EXPECT_EQ(TimelineText(read.timeline, read), TimelineText(demo.timeline, demo));
  // And written again, the same files.
  const std::vector<FolderFile> again = ProductionFolderFiles(read);
  ASSERT_EQ(again.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(again[i].path == files[i].path && again[i].text == files[i].text) << files[i].path;
  }
}
