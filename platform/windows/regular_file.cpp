// Windows' side of platform/regular_file.h: its file names hold no FIFOs, but
// a device name such as NUL or CON opens as one; the status tells them apart
// before the open.
#include "platform/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

FileReadResult Result(FileRead status, std::string detail = "") { return {status, std::move(detail)}; }

FileReadResult SystemFailure() {
  return Result(errno == ENOENT ? FileRead::Missing : FileRead::Failed, errno == ENOENT ? "" : std::strerror(errno));
}

}  // namespace

FileReadResult ReadRegularFile(const std::string& path, int64_t limit, std::string& text) {
  struct _stat64 status = {};
  if (_stat64(path.c_str(), &status) != 0) return SystemFailure();
  const int kind = status.st_mode & _S_IFMT;
  if (kind != _S_IFREG) return Result(FileRead::NotRegular, kind == _S_IFDIR ? "a folder" : "a device");
  if (status.st_size > limit) return Result(FileRead::TooLarge);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return SystemFailure();
  std::string bytes;
  char buffer[1 << 16];
  FileReadResult result;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, got);
    if (int64_t(bytes.size()) > limit) {
      result = Result(FileRead::TooLarge);
      break;
    }
    if (got < sizeof buffer) {
      if (std::ferror(file)) result = SystemFailure();
      break;
    }
  }
  std::fclose(file);
  if (result.status == FileRead::Done) text = std::move(bytes);
  return result;
}
