/*
 * Writes the production a run would play as a new production folder. WriteProductionOut refuses a
 * path that exists and is not an empty folder, then copies the options' production, puts the
 * played timeline in it and names the music by its file name. It turns that into files with
 * ProductionFolderFiles, writes each through WriteFolderFiles and WriteText, and copies the music
 * last. It exits 2 for a refused folder, 1 for a failed write or copy, and 0 otherwise.
 */
#include "modes/production_out.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/printable.h"
#include "data/production_folder.h"
#include "modes/options.h"
#include "platform/file_system.h"
#include "platform/output_file.h"

namespace {

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  return WriteFileWhole(
      path,
      [&](std::FILE* file, std::string&) {
        // A short write leaves the stream's error, which the close reports with its cause.
        std::fwrite(text.data(), 1, text.size(), file);
        return true;
      },
      error);
}

}  // namespace

std::string NewFolderProblem(const std::string& dir) {
  std::error_code error;
  // The error_code overload of exists returns false when it cannot check, so such a path passes
  // here and the writes report what fails.
  if (!std::filesystem::exists(dir, error)) return "";
  if (!std::filesystem::is_directory(dir, error)) return "is there already and is no folder";
  if (!std::filesystem::is_empty(dir, error)) return "holds files already: give a new or empty folder";
  return "";
}

std::string WriteFolderFiles(const std::string& dir, const std::vector<FolderFile>& files) {
  for (const FolderFile& file : files) {
    // The file's path is relative to dir; create_directories makes every missing level of its
    // parent and reports no error when they already exist.
    const std::string path = dir + "/" + file.path;
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    if (made) return Printable(path) + ": its folder cannot be made: " + made.message();
    std::string error;
    // The first failure stops the loop: files after it are not written, and those before it stay
    // on disk.
    if (!WriteText(path, file.text, error)) return error;
  }
  return "";
}

int WriteProductionOut(const Options& options) {
  const std::string& dir = options.productionOut;
  if (const std::string problem = NewFolderProblem(dir); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: --production-out: %s %s\n", Printable(dir).c_str(), problem.c_str());
    return 2;
  }
  // A copy, so the options' production is left as it is while its timeline and music are replaced
  // below.
  Production production = *options.production;
  RefreshViews(production);
  production.timeline = *options.timeline;
  // The music goes in beside the files when the run has it, under its own
  // file name.
  const std::string& music = options.music;
  // Music is copied only when the path names a file; any other path writes the production with no
  // music, after a warning.
  const bool copiesMusic = !music.empty() && KindOf(music) == PathKind::File;
  production.music = copiesMusic ? NameOf(music) : "";
  if (!music.empty() && !copiesMusic) {
    std::fprintf(stderr, "beatmarch: --production-out: no music file at %s; the production plays silent until its "
                 "production.toml names one\n", Printable(music).c_str());
  }
  const std::vector<FolderFile> files = ProductionFolderFiles(production);

  if (const std::string problem = WriteFolderFiles(dir, files); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: --production-out: %s\n", problem.c_str());
    return 1;
  }
  // The copy comes after every other file is written; a failed copy returns 1 with those files
  // already in place.
  if (copiesMusic) {
    std::error_code copied;
    std::filesystem::copy_file(music, dir + "/" + production.music, copied);
    if (copied) {
      std::fprintf(stderr, "beatmarch: --production-out: the music %s cannot be copied: %s\n", Printable(music).c_str(),
                   copied.message().c_str());
      return 1;
    }
  }
  return 0;
}
