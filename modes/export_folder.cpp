#include "modes/export_folder.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "data/render_graph.h"
#include "data/string_table.h"
#include "modes/option_values.h"
#include "platform/output_file.h"
#include "timeline/timeline.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t FnvPrime = 0x100000001b3ull;
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The IHDR chunk's length (13) and type, right after the signature.
constexpr uint8_t IhdrStart[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// The IEND chunk: no data, so its CRC never varies.
constexpr uint8_t IendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
constexpr size_t PngHeadSize = 24;  // signature, IHDR's length and type, width, height
// Signature, the whole IHDR chunk and IEND: nothing shorter is a PNG.
constexpr int64_t SmallestPng = 8 + 25 + 12;
// A manifest is three short lines; anything much longer is not one.
constexpr size_t LongestManifest = 4096;

// The tables are read word by word: no padding may sit between the fields.
// The targets' and passes' rows also carry their names, which the digest
// leaves out (see TargetNumbers).
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4, "32-bit words");
static_assert(sizeof(PassInputs) == (1 + MaxPassInputs) * 4, "render graph rows are plain words");
static_assert(sizeof(PassConstants) == (1 + 3 * MaxPassConstants) * 4, "render graph rows are plain words");
static_assert(sizeof(ProgramRecipe) == 2 * 4, "program recipes are plain words");

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// A table's length goes in before its words, so that tables cannot trade
// words at their borders.
uint64_t DigestTable(uint64_t digest, const void* words, size_t count) {
  const uint32_t length = uint32_t(count);
  return DigestWords(DigestWords(digest, &length, 1), words, count);
}

// The numbers of the targets' and passes' rows, field by field in order, as
// the rows were before they carried their names: what is drawn, and what an
// export folder made before still resumes by. A name changes no frame.
std::vector<int32_t> TargetNumbers() {
  std::vector<int32_t> words;
  for (const RenderTarget& t : RenderTargets) {
    words.insert(words.end(), {t.attachments, t.width, t.height, t.divisor, t.isStatic});
  }
  return words;
}

std::vector<int32_t> PassNumbers() {
  std::vector<int32_t> words;
  for (const Pass& pass : Passes) words.insert(words.end(), {pass.program, pass.target});
  return words;
}

std::string Hex64(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

bool ParseHex64(const std::string& text, uint64_t& value) {
  if (text.size() != 16) return false;
  uint64_t result = 0;
  for (char c : text) {
    const char* digits = "0123456789abcdef";
    const char* digit = c != 0 ? std::strchr(digits, c) : nullptr;
    if (!digit) return false;
    result = result << 4 | uint64_t(digit - digits);
  }
  value = result;
  return true;
}

bool ParseFps(const std::string& text, int& fps) {
  if (text.empty() || text.size() > 4 || text[0] == '0') return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 1000) return false;
  fps = value;
  return true;
}

std::string PathIn(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

// What stands in a frame's or the manifest's place when it is not a regular
// file, for the line that refuses it.
std::string KindText(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a symbolic link";
    default: return "a special file";
  }
}

// Reads the folder's manifest into `settings`: false when there is none;
// a cause in `problem` when there is one that cannot be taken.
bool ReadManifest(const std::string& path, ExportSettings& settings, std::string& problem) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return false;
  if (error) {
    problem = "cannot read " + path + " (" + error.message() + ")";
    return true;
  }
  if (status.type() != fs::file_type::regular) {
    problem = path + " is " + KindText(status.type()) + ", not an export's manifest";
    return true;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    problem = "cannot read " + path + " (" + std::strerror(errno) + ")";
    return true;
  }
  std::string text(LongestManifest + 1, '\0');
  text.resize(std::fread(&text[0], 1, text.size(), file));
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    problem = "cannot read " + path;
  } else if (text.size() > LongestManifest) {
    problem = path + " is too long to be an export's manifest";
  } else {
    const std::string cause = ParseManifest(text, settings);
    if (!cause.empty()) problem = path + " is not an export's manifest: " + cause;
  }
  return true;
}

}  // namespace

std::string FrameFileName(int64_t k) {
  char name[32];
  std::snprintf(name, sizeof name, "%06lld.png", (long long)k);
  return name;
}

bool SameSettings(const ExportSettings& a, const ExportSettings& b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps && a.content == b.content;
}

std::string SettingsText(const ExportSettings& settings, bool withContent) {
  std::string text = std::to_string(settings.width) + "x" + std::to_string(settings.height) + ", " +
                     std::to_string(settings.fps) + " fps";
  if (withContent) text += ", content " + Hex64(settings.content);
  return text;
}

std::string ManifestText(const ExportSettings& settings) {
  return "size " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + "\nfps " +
         std::to_string(settings.fps) + "\ncontent " + Hex64(settings.content) + "\ntimeline " +
         Hex64(settings.timeline) + "\n";
}

std::string ParseManifest(const std::string& text, ExportSettings& settings) {
  ExportSettings read;
  bool seen[4] = {false, false, false, false};  // size, fps, content, timeline
  size_t start = 0;
  // Lines are named by number: their text may be anything.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::string named = "line " + std::to_string(number);
    start = end + 1;
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    const struct {
      const char* key;
      bool ok;
    } fields[] = {
        {"size", key == "size" && ParseSize(value, read.width, read.height)},
        {"fps", key == "fps" && ParseFps(value, read.fps)},
        {"content", key == "content" && ParseHex64(value, read.content)},
        {"timeline", key == "timeline" && ParseHex64(value, read.timeline)},
    };
    int field = 0;
    while (field < 4 && key != fields[field].key) ++field;
    if (field == 4) return named + " is not \"size WxH\", \"fps N\", \"content DIGEST\" or \"timeline DIGEST\"";
    if (!fields[field].ok) return named + " holds no valid " + fields[field].key;
    if (seen[field]) return std::string(fields[field].key) + " is given twice";
    seen[field] = true;
  }
  for (int field = 0; field < 3; ++field) {
    if (!seen[field]) return std::string(field == 0 ? "size" : field == 1 ? "fps" : "content") + " is missing";
  }
  settings = read;
  return "";
}

uint64_t DigestBytes(uint64_t digest, const void* bytes, size_t size) {
  const uint8_t* byte = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) digest = (digest ^ byte[i]) * FnvPrime;
  return digest;
}

uint64_t DigestWords(uint64_t digest, const void* words, size_t count) {
  const uint8_t* source = static_cast<const uint8_t*>(words);
  for (size_t i = 0; i < count; ++i) {
    uint32_t word;
    std::memcpy(&word, source + 4 * i, 4);
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    digest = DigestBytes(digest, bytes, 4);
  }
  return digest;
}

uint64_t DigestText(uint64_t digest, const char* text) { return DigestBytes(digest, text, std::strlen(text) + 1); }

uint64_t TimelineDigest(uint64_t digest, const Timeline& timeline) {
  const size_t scenes = size_t(timeline.sceneCount);
  digest = DigestTable(digest, timeline.sceneBeats, 2 * scenes);
  digest = DigestTable(digest, timeline.scenePassLists, scenes);
  digest = DigestTable(digest, timeline.sceneTracks, 2 * scenes);
  digest = DigestTable(digest, timeline.trackWords, size_t(timeline.trackWordCount));
  return DigestTable(digest, timeline.keyPool, size_t(timeline.keyPoolSize));
}

uint64_t ContentDigest(const Timeline& timeline) {
  uint64_t digest = FnvOffsetBasis;
  for (int i = 0; i < StringCount; ++i) digest = DigestText(digest, StringTable[i]);
  digest = DigestTable(digest, ProgramRecipes, 2 * ProgramCount);
  digest = DigestTable(digest, SourceRecipe, SourceCount);
  digest = TimelineDigest(digest, timeline);
  const std::vector<int32_t> targets = TargetNumbers(), passes = PassNumbers();
  digest = DigestTable(digest, targets.data(), targets.size());
  digest = DigestTable(digest, passes.data(), passes.size());
  digest = DigestTable(digest, PassInputLists, sizeof PassInputLists / 4);
  digest = DigestTable(digest, PassConstantLists, sizeof PassConstantLists / 4);
  digest = DigestTable(digest, PassListStorage, PassListStorageSize);
  return DigestTable(digest, PassConstantValues, PassConstantValueCount);
}

bool IsCompletePng(const uint8_t* head, const uint8_t* tail, int64_t size, int width, int height) {
  return size >= SmallestPng && std::memcmp(head, PngSignature, 8) == 0 && std::memcmp(head + 8, IhdrStart, 8) == 0 &&
         BigEndian32(head + 16) == uint32_t(width) && BigEndian32(head + 20) == uint32_t(height) &&
         std::memcmp(tail, IendChunk, 12) == 0;
}

FrameState FrameStateOf(const std::string& path, int width, int height) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return FrameState::Absent;
  // A file that cannot even be looked at: the write in its place says why.
  if (status.type() == fs::file_type::none) return FrameState::Damaged;
  if (status.type() != fs::file_type::regular) return FrameState::Blocked;
  const uintmax_t size = fs::file_size(path, error);
  if (error) return FrameState::Damaged;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return FrameState::Damaged;
  uint8_t head[PngHeadSize] = {}, tail[12] = {};
  bool read = size >= uintmax_t(SmallestPng) && std::fread(head, 1, sizeof head, file) == sizeof head;
  read = read && std::fseek(file, -12, SEEK_END) == 0 && std::fread(tail, 1, sizeof tail, file) == sizeof tail;
  std::fclose(file);
  return read && IsCompletePng(head, tail, int64_t(size), width, height) ? FrameState::Complete : FrameState::Damaged;
}

int64_t PartialFrameIndex(const std::string& name) {
  const std::string marker = ".png.partial-";
  const size_t digits = name.find_first_not_of("0123456789");
  // Six digits, or more without a leading zero, as FrameFileName writes them;
  // 18 at most, so that the index fits.
  if (digits == std::string::npos || digits < 6 || digits > 18 || (digits > 6 && name[0] == '0')) return -1;
  if (name.compare(digits, marker.size(), marker) != 0) return -1;
  const std::string unique = name.substr(digits + marker.size());
  if (unique.size() != 6) return -1;
  for (char c : unique) {
    const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letterOrDigit) return -1;
  }
  return std::stoll(name.substr(0, digits));
}

FolderFrames PrepareExportFolder(const std::string& folder, const ExportSettings& settings, FrameRange part) {
  FolderFrames result;
  const std::string manifestPath = PathIn(folder, ManifestName);
  ExportSettings found;
  std::string problem;
  const bool hasManifest = ReadManifest(manifestPath, found, problem);
  if (!problem.empty()) {
    result.refusal = problem;
    return result;
  }
  if (hasManifest && !SameSettings(found, settings)) {
    // The digests only when they are what differs: a line to read, not to decode.
    const bool contentDiffers = found.width == settings.width && found.height == settings.height &&
                                found.fps == settings.fps;
    // An earlier version's manifest does not say which of the two it was.
    const char* which = found.timeline == 0        ? "another timeline or build of the demo"
                        : found.timeline != settings.timeline ? "another timeline"
                                                              : "another build of the demo";
    result.refusal = folder + " holds an export at " + SettingsText(found, contentDiffers) + "; this one is " +
                     SettingsText(settings, contentDiffers) + " (" + (contentDiffers ? which + std::string("; ") : "") +
                     "use another folder)";
    return result;
  }

  for (int64_t k = part.first; k < part.end; ++k) {
    const std::string path = PathIn(folder, FrameFileName(k));
    const FrameState state = FrameStateOf(path, settings.width, settings.height);
    if (state == FrameState::Blocked) {
      std::error_code ignored;
      result.refusal = path + " is " + KindText(fs::symlink_status(path, ignored).type()) +
                       ", not a frame (move it away and run again)";
      result.missing.clear();
      return result;
    }
    if (state != FrameState::Complete) result.missing.push_back(k);
    if (state == FrameState::Damaged) ++result.damaged;
  }

  // A killed run's temporary frames; another part's may be in flight.
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const int64_t k = PartialFrameIndex(entry->path().filename().string());
    std::error_code ignored;
    if (k >= part.first && k < part.end && entry->symlink_status(ignored).type() == fs::file_type::regular) {
      fs::remove(entry->path(), ignored);
    }
  }
  if (error) {
    result.failure = "cannot list the folder " + folder + " (" + error.message() + ")";
    return result;
  }

  if (!hasManifest) {
    const std::string text = ManifestText(settings);
    std::string writeError;
    const auto write = [&](std::FILE* file, std::string& cause) {
      if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return true;
      cause = std::strerror(errno);
      return false;
    };
    if (!WriteFileWhole(manifestPath, write, writeError)) result.failure = writeError;
  }
  return result;
}
