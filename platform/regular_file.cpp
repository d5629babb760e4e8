#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "an unknown kind of file";
}

FileReadResult Result(FileRead status, std::string detail = "") { return {status, std::move(detail)}; }

FileReadResult SystemFailure() {
  return Result(errno == ENOENT ? FileRead::Missing : FileRead::Failed, errno == ENOENT ? "" : std::strerror(errno));
}

// Everything up to the end, or TooLarge as soon as more than `limit` bytes
// came: a file that grows while it is read costs no more than that.
FileReadResult ReadAll(int descriptor, int64_t limit, std::string& text) {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SystemFailure();
    if (got == 0) break;
    bytes.append(buffer, size_t(got));
    if (int64_t(bytes.size()) > limit) return Result(FileRead::TooLarge);
  }
  text = std::move(bytes);
  return Result(FileRead::Done);
}

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, int64_t limit, std::string& text) {
  struct stat named = {};
  if (stat(path.c_str(), &named) != 0) return SystemFailure();
  if (!S_ISREG(named.st_mode)) return Result(FileRead::NotRegular, KindName(named.st_mode));
  if (named.st_size > limit) return Result(FileRead::TooLarge);
  // Something else may take the file's place after the stat: with O_NONBLOCK
  // a FIFO opens at once instead of waiting for a writer, and the status of
  // what was opened decides.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return SystemFailure();
  struct stat opened = {};
  FileReadResult result;
  if (fstat(descriptor, &opened) != 0) {
    result = SystemFailure();
  } else if (!S_ISREG(opened.st_mode)) {
    result = Result(FileRead::NotRegular, KindName(opened.st_mode));
  } else if (opened.st_size > limit) {
    result = Result(FileRead::TooLarge);
  } else {
    result = ReadAll(descriptor, limit, text);
  }
  close(descriptor);
  return result;
}
