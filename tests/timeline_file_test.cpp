// Timeline files: the production written out reads back to the compiled-in
// tables word for word, floats that are hard to print keep their bits, every
// broken file is refused with its one line, and a small hand-written file
// plays as its keys say.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "timeline/timeline.h"
#include "data/timeline_builder.h"
#include "data/timeline_file.h"

namespace {

// Equal as 32-bit words: a -0 for a 0 or another NaN counts as a difference.
template <typename T>
void ExpectSameWords(const T* actual, const T* expected, size_t count, const char* table) {
  // Four bytes per element, so each memcpy below moves exactly one word.
  static_assert(sizeof(T) == 4, "tables hold 32-bit words");
  for (size_t i = 0; i < count; ++i) {
    uint32_t a, e;
    // Copying the bits into integers compares words, not float values. The failure message prints
    // each word both as a number and in hex.
    std::memcpy(&a, actual + i, 4);
    std::memcpy(&e, expected + i, 4);
    if (a != e) {
      ADD_FAILURE() << table << "[" << i << "] is " << actual[i] << " (0x" << std::hex << a << "), not " << expected[i]
                    << " (0x" << e << ")";
      // Reports only the first difference in each table, to keep failures readable.
      return;
    }
  }
}

// The word counts of trackWords and keyPool are passed in, because the caller may compare against
// a packing rather than the compiled-in counts. Sizes are asserted first, so the word comparisons
// never read past `read`'s vectors.
void ExpectSameTables(const PackedTimeline& read, const Timeline& expected, size_t trackWords, size_t keyPool) {
  const size_t scenes = size_t(expected.sceneCount);
  ASSERT_EQ(read.sceneBeats.size(), 2 * scenes);
  ASSERT_EQ(read.scenePassLists.size(), scenes);
  ASSERT_EQ(read.sceneTracks.size(), 2 * scenes);
  ASSERT_EQ(read.trackWords.size(), trackWords);
  ASSERT_EQ(read.keyPool.size(), keyPool);
  ExpectSameWords(read.sceneBeats.data(), expected.sceneBeats, 2 * scenes, "sceneBeats");
  ExpectSameWords(read.scenePassLists.data(), expected.scenePassLists, scenes, "scenePassLists");
  ExpectSameWords(read.sceneTracks.data(), expected.sceneTracks, 2 * scenes, "sceneTracks");
  ExpectSameWords(read.trackWords.data(), expected.trackWords, trackWords, "trackWords");
  ExpectSameWords(read.keyPool.data(), expected.keyPool, keyPool, "keyPool");
}

// The one line a text is refused with, or "" when it reads.
std::string Refusal(const std::string& text) {
  // Every refusal is read under the name "t.toml", so each expected line starts
  // "t.toml:line:column:".
  PackedTimeline packed;
  return ReadTimelineText(text, "t.toml", BuiltInGraph(), packed);
}

// "[[scene]]" with the given lines, in world A unless they say otherwise.
std::string SceneText(const std::string& lines) {
  // pass_list = "A" is appended only when the lines do not give one. The "no pass list" case
  // therefore writes its scene by hand.
  const bool hasList = lines.find("pass_list") != std::string::npos;
  return "[[scene]]\n" + lines + (hasList ? "" : "pass_list = \"A\"\n");
}

// Puts the lines straight after a [[scene.track]] header, unindented, so line numbers stay easy to
// count.
std::string TrackText(const std::string& lines) { return "[[scene.track]]\n" + lines; }

// A four-beat scene of world A with one track; its lines start at line 5.
std::string OneTrack(const std::string& lines) { return SceneText("length = 4\n") + TrackText(lines); }

}  // namespace

TEST(TimelineFile, TheProductionWrittenOutReadsBackWordForWord) {
  const std::string text = TimelineText(ProductionTimeline, BuiltInGraph());
  PackedTimeline read;
  ASSERT_EQ(ReadTimelineText(text, "production.toml", BuiltInGraph(), read), "");
  ExpectSameTables(read, ProductionTimeline, size_t(ProductionTimeline.trackWordCount), size_t(ProductionTimeline.keyPoolSize));
  // Writing the read-back tables out again gives the same text byte for byte.
  EXPECT_EQ(TimelineText(ViewOf(read, BuiltInGraph().stringPointers.data()), BuiltInGraph()), text);

  // A comment line over each scene says where it is; the list goes by name.
  for (const char* line : {"# Scene 0, list C, from beat 0\n[[scene]]\n",
                           "# Scene 12, list A, from beat 216\n[[scene]]\nlength = 32\npass_list = \"A\"\n",
                           "# Scene 19, list B, from beat 400\n"}) {
    // Each expected fragment must appear somewhere in the production's text.
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

TEST(TimelineFile, TheHeaderCountsScenesAndBeats) {
  const struct {
    std::string text, header;
  } cases[] = {
      {SceneText("length = 1\n"), "1 scene, 1 beat."},
      {SceneText("length = 1\n") + SceneText("length = 1.5\n"), "2 scenes, 2.5 beats."},
  };
  for (const auto& c : cases) {
    PackedTimeline packed;
    ASSERT_EQ(ReadTimelineText(c.text, "t.toml", BuiltInGraph(), packed), "");
    const std::string written = TimelineText(ViewOf(packed, BuiltInGraph().stringPointers.data()), BuiltInGraph());
    // Only the first line, the header, is compared.
    EXPECT_EQ(written.substr(0, written.find('\n')), "# A beatmarch timeline (see docs/timeline.md): " + c.header);
  }
}

// A scene names its pass list; files written before the lists had names
// give the list's start, and read to the same tables. Written out, every
// list goes by its name.
TEST(TimelineFile, PassListsGoByNameAndTheirStartsStillRead) {
  const struct {
    const char* given;
    int32_t list;
    const char* written;
  } cases[] = {
      {"\"A\"", PassListA, "\"A\""}, {"\"B\"", PassListB, "\"B\""}, {"\"C\"", PassListC, "\"C\""},
      {"0", PassListA, "\"A\""},     {"48", PassListB, "\"B\""},     {"96", PassListC, "\"C\""},
  };
  for (const auto& c : cases) {
    PackedTimeline packed;
    const std::string text = SceneText("length = 4\npass_list = " + std::string(c.given) + "\n") +
                             TrackText("uniform = \"uGamma\"\nx = 1.5\n");
    ASSERT_EQ(ReadTimelineText(text, "t.toml", BuiltInGraph(), packed), "") << c.given;
    ASSERT_EQ(packed.scenePassLists, std::vector<int32_t>({c.list})) << c.given;
    const std::string written = TimelineText(ViewOf(packed, BuiltInGraph().stringPointers.data()), BuiltInGraph());
    EXPECT_NE(written.find("\npass_list = " + std::string(c.written) + "\n"), std::string::npos) << c.given;
  }
}

// A track may drive whatever a program of its list declares, a uniform no
// track of the demo drives included: the production has a name for each.
TEST(TimelineFile, AnyUniformAProgramDeclaresMayBeDriven) {
  for (const char* name : {"uBloom", "uLensDirt", "uOffset"}) {
    PackedTimeline packed;
    const std::string text = OneTrack("uniform = \"" + std::string(name) + "\"\nx = 0.5\n");
    ASSERT_EQ(ReadTimelineText(text, "t.toml", BuiltInGraph(), packed), "") << name;
    const Timeline view = ViewOf(packed, BuiltInGraph().stringPointers.data());
    // The uniform's name read back through the view's string table is the one in the file.
    EXPECT_STREQ(view.names[TrackUniform(SceneTrack(view, 0, 0))], name);
    EXPECT_NE(TimelineText(view, BuiltInGraph()).find(std::string("uniform = \"") + name + "\""), std::string::npos);
  }
}

TEST(TimelineFile, FloatsKeepTheirBits) {
  // Keys flagged as steps in the table below use this marker in m0.
  const float step = StepMarker;
  // Values that printing could move: the ends of a key's range, subnormals,
  // -0, integers past 2^24, a step key whose m1 is not 0 (never read, so
  // packed as 0 and written as "step"), and 7.038531e-26, the one positive
  // float whose shortest form, read as a double and rounded again, lands on
  // its neighbour.
  const std::vector<CurveKey> keys = {
      {0.1f, -0.0f, LargestKeyNumber, -LargestKeyNumber},
      {0.2f, 7.038531e-26f, -7.038531e-26f, 0},
      {0.3f, FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN},
      {1.0f / 3, 123456792.0f, 16777217.0f, 1e-38f},
      {2.7182817f, std::nextafter(LargestKeyNumber, 0.0f), step, 0.5f},
      {7.000001f, 1.1754942e-38f, step, 0},
      {16.3f, 0.1f, 0, 0},
  };
  std::string error;
  const PackedTimeline packed =
      PackTimeline({{0, 0.1f, PassListB, {}},
                    {0.1f, 16.3f, PassListB,
                     {{"uLightPos", {Curve{keys}, Curve{{{1e-45f, 2, 0, 0}}}, Curve{{{0, 1e10f, 0, 0}}}}}}}}, BuiltInGraph(),
                   error);
  ASSERT_EQ(error, "");
  const Timeline written = ViewOf(packed, BuiltInGraph().stringPointers.data());
  PackedTimeline read;
  // The written text must read back under the same graph, and it is compared with the packing it
  // was written from.
  ASSERT_EQ(ReadTimelineText(TimelineText(written, BuiltInGraph()), "floats.toml", BuiltInGraph(), read), "");
  ExpectSameTables(read, written, packed.trackWords.size(), packed.keyPool.size());
}

TEST(TimelineFile, BrokenFilesAreRefusedWithOneLine) {
  // Each track is five lines, header included.
  const std::string origin = TrackText("uniform = \"uOrigin\"\nx = 0\ny = 0\nz = 0\n");
  std::string thirteen;
  for (int i = 0; i < 13; ++i) thirteen += origin;
  // Column 13 is where the value starts after "pass_list = ".
  const std::string noList = "t.toml:3:13: scene 0: pass_list must name a pass list of the render graph: \"A\", \"B\" "
                             "or \"C\"";
  // Column 6 points at the second '[' of "x = [[", the array of key 0.
  const std::string notAKey =
      "t.toml:6:6: scene 0, track uGamma: x key 0 is not [beat, value, m0, m1], [beat, value, \"step\"] or, as the "
      "last key, [beat, value]";
  struct Case {
    const char* what;
    std::string text;
    std::string line;
  } cases[] = {
      {"a syntax error", SceneText("length = = 4\n"),
       "t.toml:2:10: Error while parsing value: could not determine value type"},
      {"no scene", "", "t.toml:1:1: no [[scene]] table: a timeline has at least one scene"},
      {"scene as one table", "[scene]\nlength = 4\n",
       "t.toml:1:1: scene must be an array of tables ([[scene]]), at least one"},
      {"an unknown top-level key", "bpm = 146\n" + SceneText("length = 4\n"),
       "t.toml:1:1: unknown key \"bpm\": a timeline holds [[scene]] tables"},
      {"an unknown scene key", SceneText("length = 4\nlenght = 4\n"), "t.toml:3:1: scene 0: unknown key \"lenght\""},
      {"no length", SceneText(""), "t.toml:1:1: scene 0: no length (in beats, above 0)"},
      {"a length of 0", SceneText("length = 4\n") + SceneText("length = 0\n"),
       "t.toml:5:10: scene 1: length must be a number of beats above 0"},
      {"a negative length", SceneText("length = -2.5\n"),
       "t.toml:2:10: scene 0: length must be a number of beats above 0"},
      {"an infinite length", SceneText("length = inf\n"),
       "t.toml:2:10: scene 0: length must be a number of beats above 0"},
      {"a length in words", SceneText("length = \"four\"\n"),
       "t.toml:2:10: scene 0: length must be a number of beats above 0"},
      {"a length lost in float rounding", SceneText("length = 8000\n") + SceneText("length = 0.0001\n"),
       "t.toml:5:10: scene 1: length is too short to end the scene after its start in 32-bit floats"},
      {"a timeline past the longest", SceneText("length = 8000\n") + SceneText("length = 200\n"),
       "t.toml:5:10: scene 1: the timeline would end at beat 8200, past beat 8192, the last it may reach"},
      {"no pass list", "[[scene]]\nlength = 4\n", "t.toml:1:1: scene 0: no pass_list (\"A\", \"B\" or \"C\")"},
      {"a pass list that does not exist", SceneText("length = 4\npass_list = \"D\"\n"), noList},
      {"a pass list's name in lower case", SceneText("length = 4\npass_list = \"a\"\n"), noList},
      {"a start that starts no list", SceneText("length = 4\npass_list = 47\n"), noList},
      {"a start as a float", SceneText("length = 4\npass_list = 48.0\n"), noList},
      {"a name in an array", SceneText("length = 4\npass_list = [\"A\"]\n"), noList},
      {"more tracks than a scene holds", SceneText("length = 4\n") + thirteen,
       "t.toml:64:1: scene 0: 13 tracks, more than the 12 a scene may have"},
      {"tracks as one table", SceneText("length = 4\n") + "[scene.track]\nuniform = \"uGamma\"\nx = 1\n",
       "t.toml:4:1: scene 0: track must be an array of tables ([[scene.track]])"},
      {"a track without a uniform", SceneText("length = 4\n") + origin + TrackText("x = 1\n"),
       "t.toml:9:1: scene 0, track 1: no uniform"},
      {"a name outside the string table", OneTrack("uniform = \"uFoo\"\nx = 1\n"),
       "t.toml:5:11: scene 0, track uFoo: no program of pass list \"A\" declares this uniform"},
      {"a uniform the scene's programs do not declare",
       SceneText("length = 4\npass_list = \"C\"\n") + TrackText("uniform = \"uFlash\"\nx = 1\n"),
       "t.toml:5:11: scene 0, track uFlash: no program of pass list \"C\" declares this uniform"},
      {"the same, the list given by its start",
       SceneText("length = 4\npass_list = 96\n") + TrackText("uniform = \"uFlash\"\nx = 1\n"),
       "t.toml:5:11: scene 0, track uFlash: no program of pass list \"C\" declares this uniform"},
      {"an unknown track key", OneTrack("uniform = \"uGamma\"\nx = 1\nv = 2\n"),
       "t.toml:7:1: scene 0, track uGamma: unknown key \"v\""},
      {"no components", OneTrack("uniform = \"uGamma\"\n"),
       "t.toml:4:1: scene 0, track uGamma: no components: give x, then y, z, w as the uniform needs"},
      {"a skipped component", OneTrack("uniform = \"uOrigin\"\nx = 0\nz = 0\n"),
       "t.toml:7:5: scene 0, track uOrigin: z without y: components are x, y, z, w, none skipped"},
      {"components out of order", OneTrack("uniform = \"uOrigin\"\ny = 0\nx = 0\nz = 0\n"),
       "t.toml:6:5: scene 0, track uOrigin: y comes before x: components are x, y, z, w in that order"},
      {"more components than the uniform has", OneTrack("uniform = \"uGamma\"\nx = 1\ny = 1\n"),
       "t.toml:7:5: scene 0, track uGamma: its uniform takes x, not x and y"},
      {"a camera track short of z", OneTrack("uniform = \"uAngles\"\nx = 0\ny = 0\n"),
       "t.toml:7:5: scene 0, track uAngles: the camera takes x, y and z, not x and y"},
      {"a curve in words", OneTrack("uniform = \"uGamma\"\nx = \"one\"\n"),
       "t.toml:6:5: scene 0, track uGamma: x must be a number or an array of keys"},
      {"a curve without keys", OneTrack("uniform = \"uGamma\"\nx = []\n"),
       "t.toml:6:5: scene 0, track uGamma: x has no keys"},
      {"a constant that is not a number", OneTrack("uniform = \"uGamma\"\nx = nan\n"),
       "t.toml:6:5: scene 0, track uGamma: x = nan is not a finite 32-bit float"},
      {"a value beyond a float", OneTrack("uniform = \"uGamma\"\nx = [[0, 1e39]]\n"),
       "t.toml:6:10: scene 0, track uGamma: x key 0: 1e+39 is not a finite 32-bit float"},
      {"values whose curve would overflow", OneTrack("uniform = \"uGamma\"\nx = [[0, -3e38, 3e38, 3e38], [16, 3e38]]\n"),
       "t.toml:6:10: scene 0, track uGamma: x key 0: -3e+38 lies outside -1e18 to 1e18, the range of a key's numbers"},
      {"a tangent past the range", OneTrack("uniform = \"uGamma\"\nx = [[0, 1, 2e18, 0], [1, 1]]\n"),
       "t.toml:6:13: scene 0, track uGamma: x key 0: 2e+18 lies outside -1e18 to 1e18, the range of a key's numbers"},
      {"a constant past the range", OneTrack("uniform = \"uGamma\"\nx = -1e19\n"),
       "t.toml:6:5: scene 0, track uGamma: x = -1e+19 lies outside -1e18 to 1e18, the range of a key's numbers"},
      {"keys out of order", OneTrack("uniform = \"uGamma\"\nx = [[0, 1, 0, 0], [0, 2]]\n"),
       "t.toml:6:20: scene 0, track uGamma: x key 1 at beat 0 does not come after key 0: beats must increase"},
      {"a key short of its tangents", OneTrack("uniform = \"uGamma\"\nx = [[0, 1], [2, 2]]\n"), notAKey},
      {"one tangent", OneTrack("uniform = \"uGamma\"\nx = [[0, 1, 0], [2, 2]]\n"), notAKey},
      {"a misspelt step", OneTrack("uniform = \"uGamma\"\nx = [[0, 1, \"stop\"], [2, 2]]\n"), notAKey},
      {"a key that is a number", OneTrack("uniform = \"uGamma\"\nx = [0, 1]\n"), notAKey},
  };
  // Each broken text must give exactly its one expected line.
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.text), c.line) << c.what;
}

// What the TOML library cannot take is refused before it parses: nesting
// that would run its recursion out of stack, and characters outside ASCII
// where its white-space tables misbehave. What it quotes of the file is
// made printable and cut short.
TEST(TimelineFile, WhatTheParserCannotTakeIsRefusedFirst) {
  const auto repeat = [](const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
  };
  // The deep cases are refused at the nesting limit, near the start of the line, not at its end
  // 200 000 keys later.
  const std::string deep = "keys, tables and arrays nest deeper than 32 levels here, more than a file may";
  const std::string longName(3000, 'u');
  struct Case {
    const char* what;
    std::string text;
    std::string line;
  } cases[] = {
      {"a dotted key 200 000 deep", "a" + repeat(".a", 200000) + " = 1\n", "t.toml:1:64: " + deep},
      {"a table header as deep", "[a" + repeat(".a", 200000) + "]\n", "t.toml:1:65: " + deep},
      {"an array of tables as deep", "[[a" + repeat(".a", 40) + "]]\n", "t.toml:1:64: " + deep},
      {"arrays in arrays", "x = " + repeat("[", 100) + "\n", "t.toml:1:36: " + deep},
      {"inline tables with dotted keys", "x = " + repeat("{a.a = ", 20) + "\n", "t.toml:1:76: " + deep},
      {"keys under a deep header", "[" + repeat("a.", 29) + "a]\nb.c.d = 1\n", "t.toml:2:4: " + deep},
      {"a whitespace code point the library's tables misread", "82\xEF\xBB\x8B \n",
       "t.toml:1:3: U+FECB outside a string or a comment, where a TOML file takes only ASCII characters"},
      {"a quote inside a number, which the library reads on past", "x = 1\"\xC2\xBD\"\n",
       "t.toml:1:7: U+00BD outside a string or a comment, where a TOML file takes only ASCII characters"},
      {"a character after a line-ending backslash in a multi-line string", "x = \"\"\"a\\\n  \xC3\xA9\"\"\"\n",
       "t.toml:2:3: U+00E9 after a backslash in a multi-line string, where the TOML library cannot take a character "
       "beyond ASCII; write it as an escape (\\u or \\U)"},
      {"an escaped character beyond ASCII in a multi-line key", "\"\"\"- =\\\xEF\xBB\xB6\\e\n",
       "t.toml:1:8: U+FEF6 after a backslash in a multi-line string, where the TOML library cannot take a character "
       "beyond ASCII; write it as an escape (\\u or \\U)"},
      {"a byte that starts no character", "x\xFF = 1\n",
       "t.toml:1:2: the byte 0xFF outside a string or a comment, where a TOML file takes only ASCII characters"},
      {"escape sequences in a uniform's name",
       OneTrack("uniform = \"\\u001b[2J\\u001b]0;pwned\\u0007\\nsecond line\"\nx = 1\n"),
       "t.toml:5:11: scene 0, track \\x1b[2J\\x1b]0;pwned\\x07\\x0asecond line: no program of pass list \"A\" "
       "declares this uniform"},
      {"a key name of 3000 characters", SceneText("length = 4\n" + longName + " = 1\n"),
       "t.toml:3:1: scene 0: unknown key \"" + std::string(80, 'u') + "... (3000 bytes in all)\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.text), c.line) << c.what;

  // Six levels, as a timeline has them, and characters beyond ASCII in
  // strings and comments, are taken.
  const std::string taken = "\xEF\xBB\xBF# Zeitleiste f\xC3\xBCr die Szene\n" +
                            OneTrack("uniform = \"uGamma\"  # \xE2\x80\x94 gamma\nx = [[0, 1, 0, 0], [4, 2]]\n");
  EXPECT_EQ(Refusal(taken), "");
}

// A file's floats that no evaluation reads are read as 0: writing it out
// drops them, and the same timeline must give the same tables (an export's
// folder knows its timeline by them).
TEST(TimelineFile, UnreadFloatsReadAsZero) {
  const struct {
    const char* what;
    std::string text, same;
  } cases[] = {
      {"a lone key's tangents", OneTrack("uniform = \"uGamma\"\nx = [[0, 0, 6, 1]]\n"),
       OneTrack("uniform = \"uGamma\"\nx = 0\n")},
      {"the last key's tangents", OneTrack("uniform = \"uGamma\"\nx = [[0, 1, \"step\"], [4, 2, 5, 6]]\n"),
       OneTrack("uniform = \"uGamma\"\nx = [[0, 1, \"step\"], [4, 2]]\n")},
  };
  for (const auto& c : cases) {
    PackedTimeline a, b, again;
    ASSERT_EQ(ReadTimelineText(c.text, "a.toml", BuiltInGraph(), a), "") << c.what;
    ASSERT_EQ(ReadTimelineText(c.same, "b.toml", BuiltInGraph(), b), "") << c.what;
    // Writing out and reading again keeps the same key pool, so the dropped floats stay dropped.
    ASSERT_EQ(ReadTimelineText(TimelineText(ViewOf(a, BuiltInGraph().stringPointers.data()), BuiltInGraph()), "again.toml", BuiltInGraph(), again), "") << c.what;
    EXPECT_EQ(a.keyPool, b.keyPool) << c.what;
    EXPECT_EQ(again.keyPool, a.keyPool) << c.what;
  }
}

// Every timeline read can be written out and read again: one whose written
// form would pass the file limit is refused when read.
TEST(TimelineFile, WhatIsReadCanBeWrittenAndReadAgain) {
  std::string terse;
  // Each terse scene is 36 bytes, about 1.62 million bytes for all 45000, which is under the byte
  // limit. Written out with comments and spacing, it would pass 4 MiB.
  for (int m = 0; m < 45000; ++m) terse += "[[scene]]\nlength=0.01\npass_list=\"A\"\n";
  ASSERT_LT(terse.size(), size_t(TimelineFileByteLimit));
  const std::string line = Refusal(terse);
  // rfind from position 0 checks that the line starts with this prefix.
  EXPECT_EQ(line.rfind("t.toml: holds more than a timeline may: written out it would take ", 0), 0u) << line;
  EXPECT_NE(line.find("over the 4 MiB a timeline file may hold"), std::string::npos) << line;
}

TEST(TimelineFile, AFileThatCannotBeTakenIsRefusedByName) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "timeline-file-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string large = (folder / "large.toml").string();
  {
    std::ofstream out(large);
    // "# ", the limit's count of 'x' and a newline make a file three bytes over the limit.
    out << "# " << std::string(size_t(TimelineFileByteLimit), 'x') << "\n";
  }
  const std::string missing = (folder / "missing.toml").string();
  const struct {
    std::string path;
    std::string line;
  } cases[] = {
      {missing, missing + ": no such file"},
      {folder.string(), folder.string() + ": is a folder, not a timeline file"},
      {large, large + ": is larger than 4 MiB, too large for a timeline file"},
  };
  for (const auto& c : cases) {
    PackedTimeline packed;
    // Each file that cannot be taken is refused with its path first.
    EXPECT_EQ(ReadTimelineFile(c.path, BuiltInGraph(), packed), c.line);
  }
  fs::remove_all(folder);
}

TEST(TimelineFile, AHandWrittenFilePlaysAsItsKeysSay) {
  const std::string text =
      "[[scene]]\n"
      "length = 8\n"
      "pass_list = \"A\"\n"
      "  [[scene.track]]\n"
      "  uniform = \"uSaturation\"\n"
      "  x = [[0, 1, \"step\"], [2, 3, 0, 0], [4, 5]]  # holds 1, then eased from 3 to 5\n"
      "  [[scene.track]]\n"
      "  uniform = \"uOrigin\"\n"
      "  x = 2.5\n"
      "  y = [[0, 0, 4, 4], [4, 4]]\n"
      "  z = -1\n"
      "[[scene]]\n"
      "length = 4.5\n"
      "pass_list = \"B\"\n"
      "  [[scene.track]]\n"
      "  uniform = \"uFlash\"\n"
      "  x = [[1, 1.5]]\n";
  PackedTimeline packed;
  ASSERT_EQ(ReadTimelineText(text, "hand.toml", BuiltInGraph(), packed), "");
  const Timeline timeline = ViewOf(packed, BuiltInGraph().stringPointers.data());
  // The second scene starts at beat 8 and lasts 4.5, so the timeline ends at 12.5.
  ASSERT_EQ(timeline.sceneCount, 2);
  struct Case {
    float beat;
    int32_t scene;
    // uOrigin's y has tangents of 4 across a rise of 4 over 4 beats, so it is a straight line: 1,
    // 2, 3, 4 at beats 1 to 4.
    std::vector<float> values;  // track 0's x, then track 1's x, y, z
  } cases[] = {
      {1, 0, {1, 2.5f, 1, -1}},
      {2, 0, {1, 2.5f, 2, -1}},  // at the next key's beat the step still holds
      {3, 0, {4, 2.5f, 3, -1}},  // eased: halfway at half time
      {4, 0, {5, 2.5f, 4, -1}},
      {7.9f, 0, {5, 2.5f, 4, -1}},  // past the last key: its value
      {8, 1, {1.5f}},               // a one-key curve is a constant, wherever its key lies
      {12.49f, 1, {1.5f}},
      {12.5f, -1, {}},  // the file's lengths end the timeline
  };
  for (const Case& c : cases) {
    const SceneAt at = FindScene(timeline, c.beat);
    ASSERT_EQ(at.scene, c.scene) << "beat " << c.beat;
    // A beat past the timeline's end finds no scene and has nothing to evaluate.
    if (at.scene < 0) continue;
    // The state is zeroed so values no track writes cannot pass for results.
    TrackState state = {};
    EvaluateTracks(timeline, at.scene, at.localBeat, state);
    const float got[] = {state.TrackValues[0][0], state.TrackValues[1][0], state.TrackValues[1][1],
                         state.TrackValues[1][2]};
    // Only as many values as the case lists are checked, so scene 1's single value skips the
    // uOrigin slots.
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_FLOAT_EQ(got[i], c.values[i]) << "beat " << c.beat << ", value " << i;
    }
  }
}
