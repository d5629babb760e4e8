/*
 * Decides, before anything renders, whether an export folder may take one part's frames and which
 * of them it still needs. PrepareExportFolder reads the folder's manifest through ReadManifest and
 * holds it to the run's settings, names each frame of the part with FrameFileName and classes it
 * with FrameStateOf, removes the part's leftover temporary files recognised by PartialFrameIndex,
 * and writes a manifest last when there was none. A refusal returns before the removal and the
 * manifest write, so a refused run changes nothing in the folder.
 */
#include "modes/export_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/output_file.h"
#include "platform/png_check.h"

namespace fs = std::filesystem;

namespace {

std::string PathIn(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

}  // namespace

std::string FrameFileName(int64_t k) {
  char name[32];
  // %06lld pads to at least six digits but never cuts: k = 123 gives "000123.png", k = 1234567
  // gives "1234567.png"; PartialFrameIndex accepts exactly these shapes.
  std::snprintf(name, sizeof name, "%06lld.png", (long long)k);
  return name;
}

FrameState FrameStateOf(const std::string& path, int width, int height) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // symlink_status reports a link itself rather than its target, so a link in a frame's place
  // reaches the Blocked case and is never read through.
  if (status.type() == fs::file_type::not_found) return FrameState::Absent;
  // A file that cannot even be looked at: the write in its place says why.
  if (status.type() == fs::file_type::none) return FrameState::Damaged;
  if (status.type() != fs::file_type::regular) return FrameState::Blocked;
  // Only a regular file is opened; a PNG of another size, or a cut-off one, is Damaged and goes
  // back into the frames to render.
  return FileIsCompletePng(path, width, height) ? FrameState::Complete : FrameState::Damaged;
}

int64_t PartialFrameIndex(const std::string& name) {
  const std::string marker = std::string(".png") + PartialFileMarker;
  // The length of the leading run of digits: for "000123.png.partial-a1B2c3" it is 6, the marker
  // follows at 6 and the rest "a1B2c3" is the six-character suffix.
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
  // With at most 18 digits the value stays below 10^18, inside the range of int64_t, so stoll
  // cannot overflow here.
  return std::stoll(name.substr(0, digits));
}

FolderFrames PrepareExportFolder(const std::string& folder, const ExportSettings& settings, FrameRange part) {
  FolderFrames result;
  const std::string manifestPath = PathIn(folder, ManifestName);
  ExportSettings found;
  std::string problem;
  // False with an empty problem means no manifest; a problem means one is there that cannot be
  // taken, and the run is refused before anything is touched.
  const bool hasManifest = ReadManifest(manifestPath, found, problem);
  if (!problem.empty()) {
    result.refusal = problem;
    return result;
  }
  // SameSettings compares size, fps and content only; the timeline digest just picks the wording.
  // Same size and fps with another content digest shows both digests.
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

  // The part is walked in ascending order, which keeps `missing` ascending.
  for (int64_t k = part.first; k < part.end; ++k) {
    const std::string path = PathIn(folder, FrameFileName(k));
    const FrameState state = FrameStateOf(path, settings.width, settings.height);
    if (state == FrameState::Blocked) {
      std::error_code ignored;
      result.refusal = path + " is " + NotAFileText(fs::symlink_status(path, ignored).type()) +
                       ", not a frame (move it away and run again)";
      // Cleared so that a refused result names no frames to render.
      result.missing.clear();
      return result;
    }
    // Absent and Damaged frames are both rendered again; `damaged` counts only the files that were
    // in the way.
    if (state != FrameState::Complete) result.missing.push_back(k);
    if (state == FrameState::Damaged) ++result.damaged;
  }

  // A killed run's temporary frames; another part's may be in flight.
  std::error_code error;
  // The increment reports its error through `error`, which ends the loop and turns into the
  // failure below.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const int64_t k = PartialFrameIndex(entry->path().filename().string());
    std::error_code ignored;
    // Only temporaries of this part's range, and only regular files, are removed; another shard's
    // files in flight are left alone.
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
    // Written through WriteFileWhole once the frames are checked; a short fwrite reports errno as
    // the cause.
    if (!WriteFileWhole(manifestPath, write, writeError)) result.failure = writeError;
  }
  return result;
}
