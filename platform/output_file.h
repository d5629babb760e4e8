// Files the programs write (a rendered frame, a report, an encoded video or
// click track). The path is checked before any work is done
// (OutputPathProblem); then the bytes are written by WriteFileWhole, or by
// another program between OpenEncoderOutput and KeepEncoderOutput. A file
// appears whole or not at all: the bytes go to a temporary file beside the
// final name, which is flushed, synced and renamed into place; on any
// failure the temporary file is removed and an existing file of that name
// keeps its old content. An existing device or pipe is written in place and
// never replaced. A symbolic link is never replaced either: one that leads
// to a device or pipe (/dev/stdout) is written through, and for any other
// the file it leads to, existing or not, is made whole beside itself and
// renamed over itself, so the link stays and its target gets the bytes.
// What the bytes are is the caller's business.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

// What follows the final name in the name of a temporary file the writer
// makes beside it, before six characters of its own ("000123.png.partial-
// a1B2c3"): how a killed run's leftovers are found (PartialFrameIndex).
constexpr const char* PartialFileMarker = ".partial-";

// Empty when `path` can be written; otherwise why not: an empty name, links
// in a loop or too long a chain of them, a folder, a folder that does not
// exist or cannot be written, a name longer than the folder takes, a file
// that may not be written, each judged of where the links lead. The temporary
// file's name is shortened to fit the folder where needed, so any name
// that passes has one.
std::string OutputPathProblem(const std::string& path);

// Whether two paths name one output as the file system sees them: the same
// file when both exist, the same name in the same folder otherwise
// ("x.png", "./x.png" and "a/../x.png" are one), links followed (a dangling
// link and the name it leads to are one).
bool SameOutput(const std::string& a, const std::string& b);

// Writes `path` through `write`, which returns false with the cause in
// `error`. An existing device or pipe (/dev/stdout, /dev/null) is written
// in place, never replaced: there is no old content to keep. False, with one line's worth of
// cause in `error`, on any failure.
using FileWriter = std::function<bool(std::FILE* file, std::string& error)>;
bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error);

// For a program that writes the file itself (an encoder), by the same rule:
// an existing device or pipe is opened to be written in place (`stream`,
// for the program's standard output); anything else gets a fresh, empty,
// hidden temporary file beside `out` (`temporary`, for the program to write
// by name). Once the program has finished well, KeepEncoderOutput syncs the
// temporary file and renames it into place; DropEncoderOutput removes it
// instead. Both close the stream.
struct EncoderOutput {
  std::string out;
  std::string target;     // what `out`'s links lead to, which the temporary file replaces
  std::string temporary;  // empty when `out` is written in place
  int stream = -1;
};
// False, with the cause in `error`, when neither can be opened or made.
bool OpenEncoderOutput(const std::string& out, EncoderOutput& output, std::string& error);
bool KeepEncoderOutput(EncoderOutput& output, std::string& error);
void DropEncoderOutput(EncoderOutput& output);
