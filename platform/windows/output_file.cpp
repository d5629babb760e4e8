/*
 * Writes output files. OutputPathProblem checks a path before any writing. WriteFileWhole runs a
 * caller's FileWriter into a temporary file beside the target, then flushes, commits and closes
 * it, and moves it over the target in one replacing move. An existing path that is neither a
 * regular file nor a folder is written in place instead. MakeTemporaryBeside reserves a fresh name
 * in the target's folder for a writer that works on its own. Errors read "cannot write <path>:
 * <cause>".
 */
#include "platform/output_file.h"

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// As on Linux, but with Windows' means: no file modes to keep (a new file
// takes its folder's permissions), _commit for fsync, and MoveFileEx for the
// rename, since a plain rename refuses to replace an existing file.

namespace {

// "C:\frames\a.png" -> "C:\frames"; "C:\a.png" -> "C:\"; "a.png" -> ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // With no separator, "C:a.png" keeps its drive as "C:", and a bare name means the current
  // folder.
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  // A root keeps its separator, so "C:\a.png" gives "C:\" and "\a.png" gives "\", never "C:" or an
  // empty folder.
  const bool root = slash == 0 || (slash == 2 && path[1] == ':');
  return path.substr(0, root ? slash + 1 : slash);
}

// Reads errno, so it must run straight after the C call that failed.
std::string SystemError() { return std::strerror(errno); }

// FormatMessageA returns 0 when it has no text, which leaves the message empty and falls back to
// "error <code>". The trailing newline and period are cut so the text fits mid-sentence.
std::string WindowsError(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Always closes the file, even when the writer fails, and keeps the first cause. fflush empties
// stdio's buffer before _commit asks the system to put its own copy on disk. A close failure is
// reported only if nothing failed before it.
bool WriteAndClose(std::FILE* file, const FileWriter& write, bool synced, std::string& cause) {
  bool ok = write(file, cause);
  if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
    ok = false;
    cause = SystemError();
  }
  if (ok && synced && _commit(_fileno(file)) != 0) {
    ok = false;
    cause = SystemError();
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    cause = SystemError();
  }
  return ok;
}

// Truncates and writes the path itself, with no temporary and no commit; WriteFileWhole sends
// devices here.
bool WriteStraight(const std::string& path, const FileWriter& write, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::string cause;
  if (!file) {
    cause = SystemError();
  } else if (WriteAndClose(file, write, false, cause)) {
    return true;
  }
  error = "cannot write " + path + ": " + cause;
  return false;
}

}  // namespace

// Returns "" when the path can be written. Checks run in this order: empty name, a folder, a
// parent that is missing or unreachable, a parent that is not a folder, an existing file that may
// not be written. For example, "C:\x\a.png" with no C:\x gives "the folder C:\x does not exist".
std::string OutputPathProblem(const std::string& path) {
  if (path.empty()) return "the file name is empty";
  struct stat status = {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return path + " is a folder";
  const std::string folder = FolderOf(path);
  struct stat folderStatus = {};
  if (stat(folder.c_str(), &folderStatus) != 0) {
    return errno == ENOENT ? "the folder " + folder + " does not exist" : "cannot reach " + folder + ": " + SystemError();
  }
  if (!S_ISDIR(folderStatus.st_mode)) return folder + " is not a folder";
  // Only the read-only attribute shows here; a folder's permissions show
  // when the temporary file is made.
  if (exists && _access(path.c_str(), 2) != 0) return "cannot write " + path + ": " + SystemError();
  return "";
}

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  struct stat status = {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return WriteStraight(path, write, error);

  // mkstemp overwrites the six Xs in place, hence the writable buffer. Keeping the temporary in
  // the target's folder keeps the final move on one volume.
  std::string temporary = path + ".partial-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    error = "cannot write " + path + ": " + SystemError();
    return false;
  }
  // Until _fdopen succeeds the descriptor is still ours to close; after it, fclose in
  // WriteAndClose closes it.
  std::FILE* file = _fdopen(descriptor, "wb");
  if (!file) {
    error = "cannot write " + path + ": " + SystemError();
    _close(descriptor);
    std::remove(temporary.c_str());
    return false;
  }
  std::string cause;
  bool ok = WriteAndClose(file, write, true, cause);
  // MOVEFILE_WRITE_THROUGH returns only once the move is on disk. The cause comes from
  // GetLastError, not errno.
  if (ok && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    cause = WindowsError(GetLastError());
  }
  // On any failure the temporary is removed, and the target keeps whatever it held before.
  if (!ok) {
    std::remove(temporary.c_str());
    error = "cannot write " + path + ": " + cause;
  }
  return ok;
}

// Makes an empty file named "." + name + ".partial-" with six Xs filled in, in out's folder. It
// closes the file at once and hands back its path, leaving the name reserved for the caller.
bool MakeTemporaryBeside(const std::string& out, std::string& path, std::string& error) {
  const size_t slash = out.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
  std::string folder = FolderOf(out);
  // FolderOf never returns an empty string, so back() has a character to read. A root such as
  // "C:\" already ends in a separator.
  if (folder.back() != '/' && folder.back() != '\\') folder += '\\';
  std::string temporary = folder + "." + name + ".partial-XXXXXX";
  const int file = mkstemp(temporary.data());
  if (file < 0) {
    error = "cannot write in the folder of " + out + " (" + SystemError() + ")";
    return false;
  }
  _close(file);
  path = temporary;
  return true;
}
