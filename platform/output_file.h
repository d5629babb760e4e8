// Files the programs write (a rendered frame, a report, an encoded video or
// click track): the path is checked before any work is done, and the file
// appears whole or not at all. The bytes go to a temporary file beside the
// final name, which is flushed, synced and renamed into place; on any failure
// the temporary file is removed and an existing file of that name keeps its
// old content.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

// Empty when `path` can be written; otherwise why not: an empty name, a
// folder, a folder that does not exist or cannot be written, a file that may
// not be written.
std::string OutputPathProblem(const std::string& path);

// Writes `path` through `write`, which returns false with the cause in
// `error`. An existing device or pipe (/dev/stdout, /dev/null) is written
// directly: there is nothing to replace. False, with one line's worth of
// cause in `error`, on any failure.
using FileWriter = std::function<bool(std::FILE* file, std::string& error)>;
bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error);

// For a program that writes the file itself (an encoder): makes a fresh,
// empty, hidden file beside `out` and puts its name in `path`. The caller
// renames it into place when the program has finished well and removes it
// otherwise. False, with the cause in `error`, when the folder takes no file.
bool MakeTemporaryBeside(const std::string& out, std::string& path, std::string& error);
