// Export folders: the content digest, the manifest, which files count as
// frames, and what one run may change in a folder that others share.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/content_digest.h"
#include "modes/export.h"
#include "modes/export_folder.h"
#include "platform/png_check.h"
#include "platform/png_writer.h"
#include "timeline/timeline.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own, removed at the end.
struct ScratchFolder {
  // Named after the steady clock's tick count, so folders made at different ticks never collide.
  std::string dir;
  ScratchFolder() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = (fs::temp_directory_path() / ("beatmarch-export-folder-" + std::to_string(now))).string();
    // Parents are created too; on failure this throws, so a test never runs without its folder.
    fs::create_directories(dir);
  }
  // Deletes the folder and everything a test left in it; links inside are removed, not the files
  // they point to.
  ~ScratchFolder() { fs::remove_all(dir); }
  // Copying is deleted so exactly one object owns the folder and removes it once.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

// Binary mode keeps every byte as written; a file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The temporary stream truncates the file, writes the bytes unchanged and closes at the end of the
// statement.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Writes a width x height RGBA image with every byte 100 (a 4 x 3 image is 48 bytes of pixels) and
// returns the file's bytes, so a test can copy a valid frame anywhere.
std::string Png(const std::string& path, int width, int height) {
  std::string error;
  EXPECT_TRUE(WritePng(path, std::vector<uint8_t>(size_t(width * height * 4), 100), width, height, error)) << error;
  return ReadBytes(path);
}

// Every file in the folder with its bytes, in name order.
std::string Snapshot(const std::string& dir) {
  // Names are sorted so the snapshot does not depend on the order the directory iterator happens
  // to yield.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string all;
  // Each file adds name=bytes; so any file added, removed, renamed or rewritten changes the whole
  // string.
  for (const std::string& name : names) all += name + "=" + ReadBytes(dir + "/" + name) + ";";
  return all;
}

// Read back by the manifest test as size 4x3, fps 8, then the content and timeline digests.
const ExportSettings Settings = {4, 3, 8, 0x0123456789abcdefull, 0xfedcba9876543210ull};

}  // namespace

TEST(ExportFolder, DigestIsFnv1aOverLittleEndianWordsAndZeroEndedTexts) {
  const struct {
    const char* text;
    uint64_t digest;
  } vectors[] = {{"", 0xcbf29ce484222325ull}, {"a", 0xaf63dc4c8601ec8cull}, {"foobar", 0x85944171f73967e8ull}};
  // strlen gives each text's length, so the digest covers only its characters.
  for (const auto& v : vectors) {
    EXPECT_EQ(DigestBytes(FnvOffsetBasis, v.text, std::strlen(v.text)), v.digest) << '"' << v.text << '"';
  }
  const uint32_t word = 0x64636261;  // "abcd" on a little-endian machine, and everywhere in the digest
  // One 32-bit word digests like its four bytes taken low byte first, so the word digest is fixed
  // to that byte order.
  EXPECT_EQ(DigestWords(FnvOffsetBasis, &word, 1), DigestBytes(FnvOffsetBasis, "abcd", 4));
  // Splitting the same characters differently between two texts must change the digest, so where
  // one text ends is part of what is digested.
  EXPECT_NE(DigestText(DigestText(FnvOffsetBasis, "ab"), "c"), DigestText(DigestText(FnvOffsetBasis, "a"), "bc"));
}

// The same values at other addresses give the same digest; one value changed
// in any of the tables gives another.
TEST(ExportFolder, ContentDigestFollowsTheTablesValuesNotTheirAddresses) {
  const Timeline& production = ProductionTimeline;
  const int scenes = production.sceneCount;
  // Each table is copied into a vector of its own, giving equal values at new addresses; beats and
  // tracks hold two entries per scene.
  std::vector<float> beats(production.sceneBeats, production.sceneBeats + 2 * scenes);
  std::vector<int32_t> passLists(production.scenePassLists, production.scenePassLists + scenes);
  std::vector<int32_t> tracks(production.sceneTracks, production.sceneTracks + 2 * scenes);
  std::vector<int32_t> words(production.trackWords, production.trackWords + production.trackWordCount);
  std::vector<float> keys(production.keyPool, production.keyPool + production.keyPoolSize);
  // The names pointer is shared, so only the numeric tables move.
  const Timeline copy = {scenes,      beats.data(),     passLists.data(),          tracks.data(),
                         words.data(), keys.data(),      production.names,          production.trackWordCount,
                         production.keyPoolSize};
  // The lambda reads the vectors on each call, so a change made through them shows in the next
  // digest.
  const auto digest = [&] { return TimelineDigest(FnvOffsetBasis, copy); };
  const uint64_t original = TimelineDigest(FnvOffsetBasis, production);
  ASSERT_EQ(digest(), original);
  EXPECT_EQ(ContentDigest(ProductionTimeline), ContentDigest(ProductionTimeline));

  const struct {
    const char* what;
    std::function<void()> change, undo;
  } changes[] = {
      {"a scene's end", [&] { beats[3] += 0.5f; }, [&] { beats[3] -= 0.5f; }},
      {"a pass list", [&] { passLists[0] ^= 1; }, [&] { passLists[0] ^= 1; }},
      {"a scene's track count", [&] { tracks[1] += 1; }, [&] { tracks[1] -= 1; }},
      {"the last track word", [&] { words.back() += 1; }, [&] { words.back() -= 1; }},
      {"the last key", [&] { keys.back() = std::nextafter(keys.back(), 1e9f); },
       [&] { keys.back() = production.keyPool[production.keyPoolSize - 1]; }},
  };
  // Each change is undone before the next, so every case differs from the original by exactly one
  // value, and the undo must restore the original digest.
  for (const auto& c : changes) {
    c.change();
    EXPECT_NE(digest(), original) << c.what;
    c.undo();
    EXPECT_EQ(digest(), original) << c.what << " undone";
  }
}

// The tail of the cases covers uppercase hex, short digests, CRLF line ends and binary bytes.
TEST(ExportFolder, ManifestReadsBackAndAnythingElseIsRefusedWithItsCause) {
  ExportSettings read;
  ASSERT_EQ(ParseManifest(ManifestText(Settings), read), "");
  EXPECT_TRUE(SameSettings(read, Settings));
  EXPECT_EQ(read.timeline, Settings.timeline);
  // The written form has a fixed line order and lowercase sixteen-digit hex.
  EXPECT_EQ(ManifestText(Settings), "size 4x3\nfps 8\ncontent 0123456789abcdef\ntimeline fedcba9876543210\n");
  // No trailing newline, lines out of order, a blank line and no timeline line must all still
  // parse.
  ASSERT_EQ(ParseManifest("content 0123456789abcdef\n\nfps 8\nsize 4x3", read), "") << "any order, blank lines";
  EXPECT_TRUE(SameSettings(read, Settings)) << "an earlier version's manifest, without the timeline's digest";
  // A manifest without a timeline line leaves the timeline digest at 0.
  EXPECT_EQ(read.timeline, 0u);

  const struct {
    const char* text;
    const char* cause;
  } bad[] = {
      {"", "size is missing"},
      {"size 4x3\nfps 8\n", "content is missing"},
      {"size 4x3\nsize 4x3\nfps 8\ncontent 0123456789abcdef\n", "size is given twice"},
      {"size 4x\nfps 8\ncontent 0123456789abcdef\n", "line 1 holds no valid size"},
      {"size 4x3\nfps 0\ncontent 0123456789abcdef\n", "holds no valid fps"},
      {"size 4x3\nfps 1001\ncontent 0123456789abcdef\n", "holds no valid fps"},
      {"size 4x3\nfps 8\ncontent 0123456789ABCDEF\n", "holds no valid content"},
      {"size 4x3\nfps 8\ncontent 0123\n", "holds no valid content"},
      {"size 4x3\r\nfps 8\r\ncontent 0123456789abcdef\r\n", "holds no valid size"},
      {"size 4x3\n\x89PNG\r\n", "line 2 is not \"size WxH\""},
  };
  // Each bad text is parsed into a copy of Settings; the cause must name what went wrong and the
  // copy must come back unchanged, so a refused parse writes nothing.
  for (const auto& c : bad) {
    ExportSettings untouched = Settings;
    const std::string cause = ParseManifest(c.text, untouched);
    EXPECT_NE(cause.find(c.cause), std::string::npos) << '"' << c.text << "\" gave: " << cause;
    EXPECT_TRUE(SameSettings(untouched, Settings)) << '"' << c.text << '"';
  }
  // The flag only appends the content digest; size and fps come first either way.
  EXPECT_EQ(SettingsText(Settings, false), "4x3, 8 fps");
  EXPECT_EQ(SettingsText(Settings, true), "4x3, 8 fps, content 0123456789abcdef");
}

// Only a regular file that is a complete PNG of the export's size is a
// frame; what a killed copy, another export or another program leaves is
// rendered again; a folder or a link is not the export's to replace.
TEST(ExportFolder, AFrameCountsOnlyAsACompletePngOfTheExportsSize) {
  ScratchFolder folder;
  // The other image has the same pixel count with its sides swapped, so only the size check tells
  // it apart.
  const std::string whole = Png(folder.Path("whole.png"), 4, 3);
  const std::string other = Png(folder.Path("other.png"), 3, 4);
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    FrameState state;
  } cases[] = {
      {"a complete frame", [&](const std::string& p) { WriteBytes(p, whole); }, FrameState::Complete},
      {"nothing", [](const std::string&) {}, FrameState::Absent},
      {"an empty file", [](const std::string& p) { WriteBytes(p, ""); }, FrameState::Damaged},
      {"all but the last byte", [&](const std::string& p) { WriteBytes(p, whole.substr(0, whole.size() - 1)); },
       FrameState::Damaged},
      {"the first 40 bytes", [&](const std::string& p) { WriteBytes(p, whole.substr(0, 40)); }, FrameState::Damaged},
      {"a byte after IEND", [&](const std::string& p) { WriteBytes(p, whole + "x"); }, FrameState::Damaged},
      {"another size", [&](const std::string& p) { WriteBytes(p, other); }, FrameState::Damaged},
      {"a JPEG", [](const std::string& p) { WriteBytes(p, std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10) + std::string(60, 'j')); },
       FrameState::Damaged},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, FrameState::Blocked},
      {"a link to a complete frame", [&](const std::string& p) { fs::create_symlink(folder.Path("whole.png"), p); },
       FrameState::Blocked},
      {"a dangling link", [&](const std::string& p) { fs::create_symlink(folder.Path("gone.png"), p); },
       FrameState::Blocked},
  };
  // Each case gets its own frame index, so one case's file never meets another's.
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = folder.Path(FrameFileName(n++));
    c.make(path);
    // A link counts as Blocked even when it points at a complete frame.
    EXPECT_EQ(int(FrameStateOf(path, 4, 3)), int(c.state)) << c.what;
  }
}

// Accepted names here are six or seven digits with no spare leading zero, then .png.partial- and
// exactly six letters or digits; 000123.png.partial-AbC9z0 gives 123, anything else gives -1.
TEST(ExportFolder, PartialFrameIndexTakesOnlyTheTemporaryNamesOfFrames) {
  const struct {
    const char* name;
    int64_t index;
  } cases[] = {
      {"000123.png.partial-AbC9z0", 123},   {"1234567.png.partial-abcdef", 1234567},
      {"000000.png.partial-000000", 0},     {"0123456.png.partial-abcdef", -1},
      {"00123.png.partial-abcdef", -1},     {"000123.png", -1},
      {"000123.png.partial-abcde", -1},     {"000123.png.partial-abcdefg", -1},
      {"000123.png.partial-ab.def", -1},    {"000123.jpg.partial-abcdef", -1},
      {"beatmarch-export.txt.partial-abcdef", -1}, {".clip.mp4.partial-abcdef", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(PartialFrameIndex(c.name), c.index) << c.name;
}

// The first run writes the manifest and lists what to render; a run that
// does not match, or meets a folder in a frame's place, changes nothing;
// stale temporary frames go only within the run's own part.
TEST(ExportFolder, PreparingHoldsTheFolderToItsManifestAndTouchesOnlyItsPart) {
  ScratchFolder folder;
  // The valid frame's bytes are kept and the file is removed, so it is not in the export folder's
  // listing.
  const std::string frame = Png(folder.Path("frame"), 4, 3);
  fs::remove(folder.Path("frame"));
  // Frame 10 is complete, frame 11 is cut to 50 bytes, and frame 11's temporary file lies inside
  // the part; frame 14's lies outside it.
  WriteBytes(folder.Path("000010.png"), frame);
  WriteBytes(folder.Path("000011.png"), frame.substr(0, 50));
  WriteBytes(folder.Path("000011.png.partial-aaaaaa"), "mine");
  WriteBytes(folder.Path("000014.png.partial-bbbbbb"), "the next part's, in flight");
  const FrameRange part = {10, 14};

  const FolderFrames first = PrepareExportFolder(folder.dir, Settings, part);
  EXPECT_EQ(first.refusal + first.failure, "");
  // The part ends before 14: the damaged 11 and the absent 12 and 13 are listed, and the complete
  // 10 is not.
  EXPECT_EQ(first.missing, (std::vector<int64_t>{11, 12, 13}));
  EXPECT_EQ(first.damaged, 1);
  EXPECT_EQ(ReadBytes(folder.Path(ManifestName)), ManifestText(Settings));
  // The stale temporary file of frame 11 is removed, while frame 14's belongs to the next part and
  // stays.
  EXPECT_FALSE(fs::exists(folder.Path("000011.png.partial-aaaaaa")));
  EXPECT_TRUE(fs::exists(folder.Path("000014.png.partial-bbbbbb")));

  // A temporary file inside the part that every refused run must leave in place.
  WriteBytes(folder.Path("000012.png.partial-cccccc"), "mine again");
  // Each copy differs from Settings in one field, except retimed, which changes both digests; the
  // messages below tell a build change from a timeline change.
  ExportSettings larger = Settings, faster = Settings, rebuilt = Settings, retimed = Settings;
  larger.width = 8;
  faster.fps = 9;
  rebuilt.content ^= 1;
  retimed.content ^= 2;
  retimed.timeline ^= 1;
  // A manifest without a timeline line, which cannot tell a build change from a timeline change.
  const std::string earlier = "size 4x3\nfps 8\ncontent 0123456789abcdef\n";
  const struct {
    const char* what;
    ExportSettings settings;
    std::function<void()> prepare;
    const char* says;
  } refused[] = {
      {"another size", larger, [] {}, "holds an export at 4x3, 8 fps; this one is 8x3, 8 fps"},
      {"another frame rate", faster, [] {}, "holds an export at 4x3, 8 fps; this one is 4x3, 9 fps"},
      {"another build", rebuilt, [] {},
       "content 0123456789abcdef; this one is 4x3, 8 fps, content 0123456789abcdee (another build of the demo; use"},
      {"another timeline", retimed, [] {}, "this one is 4x3, 8 fps, content 0123456789abcded (another timeline; use"},
      {"another build or timeline by an earlier version's manifest", rebuilt,
       [&] { WriteBytes(folder.Path(ManifestName), earlier); }, "(another timeline or build of the demo; use"},
      {"a folder for a frame", Settings, [&] { fs::create_directory(folder.Path("000013.png")); },
       "000013.png is a folder"},
      {"a damaged manifest", Settings, [&] { WriteBytes(folder.Path(ManifestName), "size 4x3\n"); },
       "is not an export's manifest: fps is missing"},
  };
  // Cases run in order and each prepare step stays for the later ones, so the folder at 000013.png
  // is still there when the damaged manifest is written.
  for (const auto& c : refused) {
    c.prepare();
    // The snapshot is taken after prepare, so only what the refused run did is compared.
    const std::string before = Snapshot(folder.dir);
    const FolderFrames run = PrepareExportFolder(folder.dir, c.settings, part);
    EXPECT_NE(run.refusal.find(c.says), std::string::npos) << c.what << ": " << run.refusal;
    EXPECT_TRUE(run.missing.empty()) << c.what;
    EXPECT_EQ(Snapshot(folder.dir), before) << c.what << " changed the folder";
  }
}
