// Export folders: what makes a folder of PNG frames the frames of one export.
// The first run into a folder leaves a manifest (beatmarch-export.txt) with
// what decides a frame's pixels: the size, the frame rate and a digest of the
// compiled-in content. Later runs and shards into that folder must match it,
// so that one folder (and the video joined from it) never mixes two exports.
// A frame counts as present only when it is a complete PNG of the export's
// size; a damaged file is rendered again and replaced, while a folder or a
// link in a frame's place is refused, as somebody put it there.
//
// It neither renders nor writes frames (modes/export.cpp does), and knows
// nothing of --from, --to or --shard beyond the range of frames it is given:
// those choose frames, not what frames show.
//
// Order of use: ExportSettings from the options and ContentDigest,
// then PrepareExportFolder once, before loading, for the run's part; it says
// which frames to render.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modes/export_plan.h"

struct Timeline;

// Kept beside the frames; a plain line-based text that shell scripts read
// (tools/export-join): "size WxH", "fps N", "content 16 hex digits",
// "timeline 16 hex digits" (absent from the manifests of earlier versions).
constexpr const char* ManifestName = "beatmarch-export.txt";

// The file name of frame k in an export folder: "000123.png".
std::string FrameFileName(int64_t k);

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

// 64-bit FNV-1a, continued from `digest`. Words and floats go in as their
// little-endian bytes, so machines of either order agree; a text goes in with
// its terminating zero, so that "ab" + "c" differs from "a" + "bc".
constexpr uint64_t FnvOffsetBasis = 0xcbf29ce484222325ull;
uint64_t DigestBytes(uint64_t digest, const void* bytes, size_t size);
uint64_t DigestWords(uint64_t digest, const void* words, size_t count);  // 32-bit words, read by memcpy
uint64_t DigestText(uint64_t digest, const char* text);

// The timeline's tables (scene beats, pass lists, track records, key pool),
// by their values and never by their addresses.
uint64_t TimelineDigest(uint64_t digest, const Timeline& timeline);
// The string table's texts, the program recipes, the timeline played (the
// compiled-in one, or a file's) and the render graph's tables: what decides
// the frames, apart from the size and the frame rate.
uint64_t ContentDigest(const Timeline& timeline);

// True when the first bytes and the last 12 of a file of `size` bytes are
// those of a complete PNG of width x height: the signature, an IHDR chunk
// first with that size, and the IEND chunk last. `head` holds at least 24
// bytes, `tail` 12 (both only read when `size` allows).
bool IsCompletePng(const uint8_t* head, const uint8_t* tail, int64_t size, int width, int height);

enum class FrameState {
  Absent,
  Complete,  // a regular file, a complete PNG of the export's size
  Damaged,   // a regular file that is anything else: render it again
  Blocked,   // a folder, link or other special file: not ours to replace
};
// Looks at the file in place without following a link, and opens only a
// regular file.
FrameState FrameStateOf(const std::string& path, int width, int height);

// The frame index of a frame's temporary file that WriteFileWhole left
// ("000123.png.partial-XXXXXX"); -1 for any other name.
int64_t PartialFrameIndex(const std::string& name);

struct FolderFrames {
  std::vector<int64_t> missing;  // the frames to render, ascending
  int64_t damaged = 0;           // of those, files in place that were not complete frames
  std::string refusal;           // one line: the folder may not take this run's frames
  std::string failure;           // one line: the folder could not be read or written
};
// Holds the folder to `settings` (the manifest: refused when it differs or
// cannot be read; written when there is none), looks at every frame of
// `part` (refused when one is blocked), and removes the temporary frame
// files that a killed run left in `part` only: shards of one export run in
// one folder at once. Nothing is changed when the run is refused.
FolderFrames PrepareExportFolder(const std::string& folder, const ExportSettings& settings, FrameRange part);
