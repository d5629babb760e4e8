// Reading a small file whole when it is a regular file, and refusing
// anything else without waiting on it: a FIFO would block the open until a
// writer comes, a device such as /dev/zero never ends. One version per
// system: regular_file.cpp (POSIX) and windows/regular_file.cpp. Used by the
// live shader reload, whose folder the user points at.
#pragma once
#include <cstdint>
#include <string>

enum class FileRead {
  Done,
  Missing,
  NotRegular,  // a folder, FIFO, device or socket (a symbolic link is followed)
  TooLarge,
  Failed,
};

struct FileReadResult {
  FileRead status = FileRead::Done;
  // What the path is instead of a regular file ("a FIFO", "a folder", ...),
  // or the system's cause of a failed read.
  std::string detail;
};

// Puts the file's bytes into `text` when `path` names a regular file (after
// following symbolic links) of at most `limit` bytes; leaves `text` alone
// otherwise. The path's kind is checked before any open, and the open cannot
// block or read from another kind of file if one takes the file's place in
// between.
FileReadResult ReadRegularFile(const std::string& path, int64_t limit, std::string& text);
