// An export folder's manifest (beatmarch-export.txt): what decides a frame's
// pixels, written by the first run into the folder and held against every
// later run and shard, so that one folder never mixes two exports. A plain
// line-based text that shell scripts read too (tools/export-join): "size
// WxH", "fps N", "content 16 hex digits", "timeline 16 hex digits" (absent
// from the manifests of earlier versions).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

constexpr const char* ManifestName = "beatmarch-export.txt";

struct ExportSettings {
  int width = 0;
  int height = 0;
  int fps = 0;
  uint64_t content = 0;  // ContentDigest() of what rendered the frames: the binary and its timeline
  // TimelineDigest() of the timeline alone, to say which of the two differs;
  // 0 where a manifest does not say.
  uint64_t timeline = 0;
};

bool SameSettings(const ExportSettings& a, const ExportSettings& b);
// "32x18, 8 fps", with the content digest when `withContent`.
std::string SettingsText(const ExportSettings& settings, bool withContent);

std::string ManifestText(const ExportSettings& settings);
// Empty when `text` is a manifest, filling `settings`; otherwise what is
// wrong with it. Each line once, in any order, nothing else; size, fps and
// content must be there.
std::string ParseManifest(const std::string& text, ExportSettings& settings);

// Reads the manifest at `path` into `settings`: false when there is none; a
// cause in `problem` when there is one that cannot be taken.
bool ReadManifest(const std::string& path, ExportSettings& settings, std::string& problem);

// What stands in a frame's or the manifest's place when it is not a
// regular file, for the line that refuses it: "a folder", ...
std::string NotAFileText(std::filesystem::file_type type);
