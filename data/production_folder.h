// A production as a folder of files that a maker writes (docs/production.md):
// production.toml (its name, tempo, music and size, the render targets, the
// programs made of shader files, the passes and the pass lists, all by
// name), the timeline file it names, the shader files and the music.
//
// Reading checks everything before anything renders: every fault is one
// line, "FILE:LINE:COLUMN: table "name": what is wrong", for the caller to
// print with its own name in front. Paths inside the files resolve inside
// the folder: an absolute path, or one that climbs out of it, is refused.
// What only the driver can tell (that the programs compile, the driver's
// limits) is checked at loading (engine/production_checks.h).
//
// Writing gives the texts of such a folder for any production, the demo's
// included, so that playing the folder draws what the production draws; the
// caller writes them where they go (modes/production_out.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/production.h"

constexpr const char* ProductionFileName = "production.toml";
constexpr const char* DefaultTimelineFile = "timeline.toml";
// production.toml and each shader file: far above anything written by hand.
constexpr int64_t ProductionFileByteLimit = int64_t(4) << 20;

// Empty when the folder `dir` holds a production that reads, with
// `production` filled (its views refreshed); otherwise the one line that
// says what is wrong, and `production` is left alone. The music file is
// only named here: the player and the export check it when they open it.
std::string ReadProductionFolder(const std::string& dir, Production& production);

// The same for text in hand: production.toml's text, and the texts of the
// files it names by their paths in the folder (shaders and the timeline).
// `dirName` only names the folder in messages.
struct FolderFile {
  std::string path;  // relative to the folder, with "/" between parts
  std::string text;
};
std::string ReadProductionText(const std::string& text, const std::vector<FolderFile>& files,
                               const std::string& dirName, Production& production);

// The files that production.toml's `text` names, as paths in its folder:
// the timeline, then each shader file once, in the order named. Paths that
// may not be used are left out (the reader refuses them, with their place),
// and text that does not parse names none. For a reader that must fetch the
// files before ReadProductionFolder can read them (the browser's page).
std::vector<std::string> FilesNamedBy(const std::string& text);

// Replaces the text of every shader file of `production` with the file of
// the same path in `dir` (the repository's shaders/ folder for the demo),
// and names the uniforms the new texts declare. Empty when every file was
// read; otherwise the line naming the first that could not be, and
// `production` is left alone.
std::string ReadShaderFiles(const std::string& dir, Production& production);

// Why `path`, as a production file gives it, may not be used: empty, absolute,
// or climbing out of the folder ("..", a drive, a backslash); "" when it may.
std::string ProductionPathProblem(const std::string& path);

// The files of `production` as a folder: production.toml first, then the
// timeline file, then every shader file, each at the path it is read from.
// The music is named, not written: the caller copies it when it has it.
std::vector<FolderFile> ProductionFolderFiles(const Production& production);
