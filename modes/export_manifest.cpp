/*
 * Writes, reads and compares an export folder's manifest. ManifestText produces the four lines
 * with digests as 16 lowercase hex digits, and ParseManifest accepts exactly that shape back:
 * lowercase hex only, an fps with no leading zero, each key once. ReadManifest checks the file
 * before parsing it, returning false only when it is absent and true otherwise, with either filled
 * settings or a problem. SameSettings and SettingsText serve the comparison and the refusal line
 * that export folders print.
 */
#include "modes/export_manifest.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "modes/option_values.h"

namespace fs = std::filesystem;

namespace {

// A manifest is four short lines; anything much longer is not one.
constexpr size_t LongestManifest = 4096;

std::string Hex64(uint64_t value) {
  char text[17];
  // Zero-padded to 16 lowercase hex digits, so 255 becomes "00000000000000ff"; the 17th byte holds
  // the terminator.
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

bool ParseHex64(const std::string& text, uint64_t& value) {
  if (text.size() != 16) return false;
  uint64_t result = 0;
  for (char c : text) {
    const char* digits = "0123456789abcdef";
    // strchr would match the terminating NUL for c == 0, hence the check; uppercase letters find
    // no match and fail.
    const char* digit = c != 0 ? std::strchr(digits, c) : nullptr;
    if (!digit) return false;
    // Sixteen digits of four bits fill exactly 64 bits, so nothing is shifted out.
    result = result << 4 | uint64_t(digit - digits);
  }
  value = result;
  return true;
}

bool ParseFps(const std::string& text, int& fps) {
  // At most four digits and no leading zero: "0" and "060" fail, and the 1000 check below lets
  // "1000" through but not "1001".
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

}  // namespace

std::string NotAFileText(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a symbolic link";
    // Anything but a folder or link, such as a FIFO, socket or device, reads as a special file;
    // callers pass only non-regular types.
    default: return "a special file";
  }
}

bool ReadManifest(const std::string& path, ExportSettings& settings, std::string& problem) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // Absent: false, with `settings` and `problem` untouched.
  if (status.type() == fs::file_type::not_found) return false;
  if (error) {
    problem = "cannot read " + path + " (" + error.message() + ")";
    return true;
  }
  // The link is not followed, so a link in the manifest's place is refused rather than read.
  if (status.type() != fs::file_type::regular) {
    problem = path + " is " + NotAFileText(status.type()) + ", not an export's manifest";
    return true;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    problem = "cannot read " + path + " (" + std::strerror(errno) + ")";
    return true;
  }
  // One byte more than the limit: a longer file fills the buffer, fails the length check below,
  // and the rest of it is never read.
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
  // True with an empty problem means `settings` was filled.
  return true;
}

bool SameSettings(const ExportSettings& a, const ExportSettings& b) {
  return a.width == b.width && a.height == b.height && a.fps == b.fps && a.content == b.content;
}

std::string SettingsText(const ExportSettings& settings, bool withContent) {
  std::string text = std::to_string(settings.width) + "x" + std::to_string(settings.height) + ", " +
                     std::to_string(settings.fps) + " fps";
  // For example "32x18, 8 fps, content 00000000000000ff".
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
  // Indexed in the same order as `fields` below.
  bool seen[4] = {false, false, false, false};  // size, fps, content, timeline
  size_t start = 0;
  // Lines are named by number: their text may be anything.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::string named = "line " + std::to_string(number);
    // Past the newline, so a text ending in "\n" ends the loop with no empty last line.
    start = end + 1;
    // Blank lines are skipped but still counted, so later line numbers match the file.
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    // Everything after the first space: "fps  8" leaves " 8", which ParseFps rejects.
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    // The && short-circuits, so only the field whose key matches runs its parser and writes into
    // `read`.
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
    // A repeat is refused even when both values are valid.
    if (seen[field]) return std::string(fields[field].key) + " is given twice";
    seen[field] = true;
  }
  // Only the first three are required; a manifest without timeline leaves read.timeline at 0.
  for (int field = 0; field < 3; ++field) {
    if (!seen[field]) return std::string(field == 0 ? "size" : field == 1 ? "fps" : "content") + " is missing";
  }
  // Assigned only on success, so a failed parse leaves the caller's settings as they were.
  settings = read;
  return "";
}
