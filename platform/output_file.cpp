#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SystemError() { return std::strerror(errno); }

// The mode a newly created file gets from the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Runs the writer, then flushes and closes the stream: a full disk often
// shows only when the last buffer goes out. `synced` also waits for the
// bytes to reach the disk, so that a rename never exposes an empty file.
bool WriteAndClose(std::FILE* file, const FileWriter& write, bool synced, std::string& cause) {
  bool ok = write(file, cause);
  if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
    ok = false;
    cause = SystemError();
  }
  if (ok && synced && fsync(fileno(file)) != 0) {
    ok = false;
    cause = SystemError();
  }
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    cause = SystemError();
  }
  return ok;
}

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
  if (exists && access(path.c_str(), W_OK) != 0) return "cannot write " + path + ": " + SystemError();
  // A device or pipe is written in place; anything else needs a temporary file beside it.
  if (exists && !S_ISREG(status.st_mode)) return "";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write in the folder " + folder + ": " + SystemError();
  return "";
}

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  struct stat status = {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return WriteStraight(path, write, error);

  std::string temporary = path + ".partial-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    error = "cannot write " + path + ": " + SystemError();
    return false;
  }
  // A replaced file keeps its permissions; a new one gets the usual ones.
  fchmod(descriptor, exists ? status.st_mode & 07777 : NewFileMode());
  std::FILE* file = fdopen(descriptor, "wb");
  if (!file) {
    error = "cannot write " + path + ": " + SystemError();
    close(descriptor);
    unlink(temporary.c_str());
    return false;
  }
  std::string cause;
  bool ok = WriteAndClose(file, write, true, cause);
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    cause = SystemError();
  }
  if (!ok) {
    unlink(temporary.c_str());
    error = "cannot write " + path + ": " + cause;
  }
  return ok;
}

bool MakeTemporaryBeside(const std::string& out, std::string& path, std::string& error) {
  const size_t slash = out.rfind('/');
  const std::string name = slash == std::string::npos ? out : out.substr(slash + 1);
  const std::string folder = FolderOf(out);
  std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".partial-XXXXXX";
  const int file = mkstemp(temporary.data());
  if (file < 0) {
    error = "cannot write in the folder of " + out + " (" + SystemError() + ")";
    return false;
  }
  // mkstemp makes it private, and the program that writes it keeps the mode.
  // As with WriteFileWhole, a replaced file keeps its permissions and a new
  // one gets the usual ones.
  struct stat status = {};
  const bool replaces = stat(out.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  fchmod(file, replaces ? status.st_mode & 07777 : NewFileMode());
  close(file);
  path = temporary;
  return true;
}
