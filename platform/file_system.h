// What the program needs of the system's files and paths, one version per
// system: file_system.cpp (POSIX) and windows/file_system.cpp. Used by
// output_file.cpp, the export's folder check and the shader folder's watch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// What tells one version of a file from the next without reading it.
struct FileStamp {
  bool exists = false;
  int64_t modifiedNanoseconds = -1;  // -1: never looked at
  int64_t size = -1;
  uint64_t inode = 0;  // a save that renames a new file over the old one
};
// A regular file's stamp; `exists` is false for anything else.
FileStamp StampOf(const std::string& path);

enum class PathKind { Missing, File, Folder, Other, Unreachable };  // Other: a device or pipe
// Unreachable leaves the cause for SystemError().
PathKind KindOf(const std::string& path);

// "a/b.png" -> "a", "b.png" -> "."; the system's own separators and roots.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string InFolder(const std::string& folder, const std::string& name);

// The cause of the last failed call, as the system words it.
std::string SystemError();

// An existing file may be written; a file may be made in a folder (where the
// system can tell before trying).
bool MayWrite(const std::string& path);
bool MayCreateIn(const std::string& folder);

// The longest file name the folder takes, in bytes.
size_t LongestName(const std::string& folder);

// Which file a path names, to tell two names of one file apart from two
// files; `exists` is false when nothing is there.
struct FileId {
  bool exists = false;
  uint64_t device = 0;
  uint64_t index = 0;
};
FileId IdOf(const std::string& path);
bool operator==(const FileId& a, const FileId& b);

// The name that `path` leads to through the symbolic links it is itself
// (links among its folders are the system's to follow): link by link, a
// relative target read from its link's folder, to a name that is no link,
// existing or not (a dangling link's target); `path` itself when it is no
// link. False, with the cause, for links that run in a loop or a chain
// longer than the system would follow.
bool FollowLinks(const std::string& path, std::string& end, std::string& cause);

// Opens `path` for writing in place when it is an existing device or pipe,
// never creating, truncating or replacing anything: `descriptor` is -1 when
// it is something else (nothing, or a regular file, which is replaced
// through a temporary file instead). False when the open failed; the cause
// is left for SystemError(). A pipe's open waits for its reader.
bool OpenInPlace(const std::string& path, int& descriptor);

// Makes a new file from `pathTemplate` (ending in XXXXXX, which becomes its
// unique part) with the permissions `replaced` has, or a new file's usual
// ones when `replaced` is not a file. The open descriptor, or -1.
int CreateTemporaryFile(std::string& pathTemplate, const std::string& replaced);
std::FILE* OpenDescriptor(int descriptor);
void CloseDescriptor(int descriptor);

// Waits for the file's bytes to reach the disk.
bool SyncToDisk(std::FILE* file);
// Renames `from` over `to`, replacing it; false with the cause.
bool RenameOver(const std::string& from, const std::string& to, std::string& cause);
