// Windows' side of platform/file_system.h: no file modes to keep (a new file
// takes its folder's permissions), _commit for fsync, and MoveFileEx for the
// rename, since a plain rename refuses to replace an existing file.
#include "platform/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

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

}  // namespace

// Windows keeps write times in 100 ns steps and has no inode: a save that
// renames a new file over the old one still changes the time.
FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return stamp;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return stamp;
  stamp.exists = true;
  const uint64_t ticks = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  stamp.modifiedNanoseconds = int64_t(ticks) * 100;
  stamp.size = int64_t((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  return stamp;
}

PathKind KindOf(const std::string& path) {
  struct stat status = {};
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? PathKind::Missing : PathKind::Unreachable;
  if (S_ISDIR(status.st_mode)) return PathKind::Folder;
  return S_ISREG(status.st_mode) ? PathKind::File : PathKind::Other;
}

// "C:\frames\a.png" -> "C:\frames"; "C:\a.png" -> "C:\"; "a.png" -> ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  const bool root = slash == 0 || (slash == 2 && path[1] == ':');
  return path.substr(0, root ? slash + 1 : slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  return folder + (separated ? "" : "\\") + name;
}

std::string SystemError() { return std::strerror(errno); }

// NTFS and FAT both stop at 255 characters a name.
size_t LongestName(const std::string&) { return 255; }

// No inode in stat here: the volume's serial number and the file's index
// are what tell files apart. Backup semantics lets a folder be opened too.
FileId IdOf(const std::string& path) {
  FileId id;
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(file, &information)) {
    id.exists = true;
    id.device = information.dwVolumeSerialNumber;
    id.index = (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  }
  CloseHandle(file);
  return id;
}

bool operator==(const FileId& a, const FileId& b) {
  return a.exists == b.exists && a.device == b.device && a.index == b.index;
}

// Windows' links (symbolic links and junctions, which take a privilege to
// make) are followed where they lead to something: the system names it, and
// that name is replaced instead of the link. A dangling one has no target
// the system will name, and its name is used as it is.
bool FollowLinks(const std::string& path, std::string& end, std::string&) {
  end = path;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  char name[MAX_PATH + 8] = {};
  const DWORD length = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(file);
  if (length == 0 || length >= sizeof name) return true;
  // Without the "\\?\" before a drive letter, a form that every call here takes.
  std::string named(name, length);
  if (named.rfind("\\\\?\\", 0) == 0 && named.size() > 6 && named[5] == ':') named.erase(0, 4);
  end = named;
  return true;
}

// Devices (NUL, CON) and named pipes: opened as they are, never created.
bool OpenInPlace(const std::string& path, int& descriptor) {
  descriptor = -1;
  if (KindOf(path) != PathKind::Other) return true;
  descriptor = _open(path.c_str(), _O_WRONLY | _O_BINARY);
  return descriptor >= 0;
}

bool MayWrite(const std::string& path) { return _access(path.c_str(), 2) == 0; }

// Only the read-only attribute shows before trying; a folder's permissions
// show when the temporary file is made.
bool MayCreateIn(const std::string&) { return true; }

int CreateTemporaryFile(std::string& pathTemplate, const std::string&) { return mkstemp(pathTemplate.data()); }

std::FILE* OpenDescriptor(int descriptor) { return _fdopen(descriptor, "wb"); }

void CloseDescriptor(int descriptor) { _close(descriptor); }

bool SyncToDisk(std::FILE* file) { return _commit(_fileno(file)) == 0; }

bool RenameOver(const std::string& from, const std::string& to, std::string& cause) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  cause = WindowsError(GetLastError());
  return false;
}
