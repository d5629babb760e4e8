#include "platform/output_file.h"

#include "platform/file_system.h"

namespace {

// Runs the writer, then flushes and closes the stream: a full disk often
// shows only when the last buffer goes out. `synced` also waits for the
// bytes to reach the disk, so that a rename never exposes an empty file.
bool WriteAndClose(std::FILE* file, const FileWriter& write, bool synced, std::string& cause) {
  bool ok = write(file, cause);
  if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
    ok = false;
    cause = SystemError();
  }
  if (ok && synced && !SyncToDisk(file)) {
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
  const PathKind kind = KindOf(path);
  if (kind == PathKind::Folder) return path + " is a folder";
  const std::string folder = FolderOf(path);
  switch (KindOf(folder)) {
    case PathKind::Folder: break;
    case PathKind::Missing: return "the folder " + folder + " does not exist";
    case PathKind::Unreachable: return "cannot reach " + folder + ": " + SystemError();
    default: return folder + " is not a folder";
  }
  const bool exists = kind == PathKind::File || kind == PathKind::Other;
  if (exists && !MayWrite(path)) return "cannot write " + path + ": " + SystemError();
  // A device or pipe is written in place; anything else needs a temporary file beside it.
  if (kind == PathKind::Other) return "";
  if (!MayCreateIn(folder)) return "cannot write in the folder " + folder + ": " + SystemError();
  return "";
}

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  if (KindOf(path) == PathKind::Other) return WriteStraight(path, write, error);

  std::string temporary = path + ".partial-XXXXXX";
  const int descriptor = CreateTemporaryFile(temporary, path);
  if (descriptor < 0) {
    error = "cannot write " + path + ": " + SystemError();
    return false;
  }
  std::FILE* file = OpenDescriptor(descriptor);
  if (!file) {
    error = "cannot write " + path + ": " + SystemError();
    CloseDescriptor(descriptor);
    std::remove(temporary.c_str());
    return false;
  }
  std::string cause;
  const bool ok = WriteAndClose(file, write, true, cause) && RenameOver(temporary, path, cause);
  if (!ok) {
    std::remove(temporary.c_str());
    error = "cannot write " + path + ": " + cause;
  }
  return ok;
}

bool MakeTemporaryBeside(const std::string& out, std::string& path, std::string& error) {
  std::string temporary = InFolder(FolderOf(out), "." + NameOf(out) + ".partial-XXXXXX");
  const int file = CreateTemporaryFile(temporary, out);
  if (file < 0) {
    error = "cannot write in the folder of " + out + " (" + SystemError() + ")";
    return false;
  }
  CloseDescriptor(file);
  path = temporary;
  return true;
}
