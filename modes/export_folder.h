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

#include "modes/export_manifest.h"
#include "modes/export_plan.h"

// The file name of frame k in an export folder: "000123.png".
std::string FrameFileName(int64_t k);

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
