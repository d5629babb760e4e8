#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Linux's own limit on the links one lookup follows.
constexpr int LongestLinkChain = 40;

// A link's text. Sized by trying, not by lstat: the system's own links
// (/proc/self/fd/1) give no size.
bool LinkText(const std::string& path, std::string& text) {
  for (size_t size = PATH_MAX;; size *= 2) {
    text.resize(size);
    const ssize_t length = readlink(path.c_str(), text.data(), size);
    if (length < 0) return false;
    if (size_t(length) < size) {
      text.resize(size_t(length));
      return true;
    }
  }
}

// The mode a newly created file gets from the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
  stamp.exists = true;
  stamp.modifiedNanoseconds = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.size = int64_t(info.st_size);
  stamp.inode = uint64_t(info.st_ino);
  return stamp;
}

PathKind KindOf(const std::string& path) {
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Unreachable;
  if (S_ISDIR(status.st_mode)) return PathKind::Folder;
  return S_ISREG(status.st_mode) ? PathKind::File : PathKind::Other;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

std::string SystemError() { return std::strerror(errno); }

size_t LongestName(const std::string& folder) {
  errno = 0;
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  // -1 without a cause: the folder sets no limit; with one, the usual limit
  // is the best guess, and the write itself will say what went wrong.
  if (longest < 0) return errno == 0 ? size_t(-1) : size_t(NAME_MAX);
  return size_t(longest);
}

FileId IdOf(const std::string& path) {
  FileId id;
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) return id;
  id.exists = true;
  id.device = uint64_t(status.st_dev);
  id.index = uint64_t(status.st_ino);
  return id;
}

bool operator==(const FileId& a, const FileId& b) {
  return a.exists == b.exists && a.device == b.device && a.index == b.index;
}

bool FollowLinks(const std::string& path, std::string& end, std::string& cause) {
  end = path;
  std::vector<FileId> followed;
  for (;;) {
    struct stat status = {};
    // Whatever keeps the name from being looked at (a missing or closed
    // folder) is said by the checks that look at it next.
    if (lstat(end.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    const FileId link{true, uint64_t(status.st_dev), uint64_t(status.st_ino)};
    for (const FileId& seen : followed) {
      if (seen == link) {
        cause = "its symbolic links run in a loop";
        return false;
      }
    }
    if (followed.size() == LongestLinkChain) {
      cause = "it is a chain of more than " + std::to_string(LongestLinkChain) + " symbolic links";
      return false;
    }
    followed.push_back(link);
    std::string target;
    if (!LinkText(end, target)) {
      cause = "cannot read the link " + end + ": " + SystemError();
      return false;
    }
    const bool asWritten = (!target.empty() && target.front() == '/') || end.find('/') == std::string::npos;
    end = asWritten ? target : InFolder(FolderOf(end), target);
  }
}

bool OpenInPlace(const std::string& path, int& descriptor) {
  descriptor = -1;
  if (KindOf(path) != PathKind::Other) return true;
  // No O_CREAT or O_TRUNC: should the node have been swapped for a regular
  // file since, that file is left alone here and replaced whole instead.
  const int opened = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return errno == ENOENT;
  struct stat status = {};
  if (fstat(opened, &status) != 0) {
    const int cause = errno;
    close(opened);
    errno = cause;
    return false;
  }
  if (S_ISREG(status.st_mode)) {
    close(opened);
    return true;
  }
  descriptor = opened;
  return true;
}

bool MayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool MayCreateIn(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

int CreateTemporaryFile(std::string& pathTemplate, const std::string& replaced) {
  const int descriptor = mkstemp(pathTemplate.data());
  if (descriptor < 0) return -1;
  // mkstemp makes it private, and a program that writes it keeps the mode.
  struct stat status = {};
  const bool replaces = stat(replaced.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  fchmod(descriptor, replaces ? status.st_mode & 07777 : NewFileMode());
  return descriptor;
}

std::FILE* OpenDescriptor(int descriptor) { return fdopen(descriptor, "wb"); }

void CloseDescriptor(int descriptor) { close(descriptor); }

bool SyncToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool RenameOver(const std::string& from, const std::string& to, std::string& cause) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  cause = SystemError();
  return false;
}
