#include "platform/output_file.h"

#include <cstring>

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

bool WriteInPlace(const std::string& path, int descriptor, const FileWriter& write, std::string& error) {
  std::FILE* file = OpenDescriptor(descriptor);
  std::string cause;
  if (!file) {
    cause = SystemError();
    CloseDescriptor(descriptor);
  } else if (WriteAndClose(file, write, false, cause)) {
    return true;
  }
  error = "cannot write " + path + ": " + cause;
  return false;
}

// mkstemp fills in the Xs.
const std::string TemporaryEnding = std::string(PartialFileMarker) + "XXXXXX";
// An encoder's file is hidden as well: it grows for as long as the run lasts.
constexpr const char* HiddenPrefix = ".";

// The mkstemp template of a temporary file beside `path`. A name that the
// folder takes but that the ending would push past its longest name is
// shortened, at a character's start (UTF-8), rather than refused.
std::string TemporaryTemplate(const std::string& path, const std::string& prefix) {
  const std::string name = NameOf(path);
  const size_t added = prefix.size() + TemporaryEnding.size();
  const size_t longest = LongestName(FolderOf(path));
  size_t kept = name.size();
  if (longest > added && kept > longest - added) {
    kept = longest - added;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
  }
  return path.substr(0, path.size() - name.size()) + prefix + name.substr(0, kept) + TemporaryEnding;
}

// The name a file for `path` is made under: where its symbolic links lead,
// so that a link stays a link and the file it names gets the bytes. A link
// the system resolves by itself (/proc/self/fd/1 to a file the shell
// opened) may reach a file that its text does not name (a deleted one, or
// one with no name at all); that is refused rather than another file made.
bool TargetOf(const std::string& path, std::string& target, std::string& cause) {
  if (!FollowLinks(path, target, cause)) return false;
  if (target == path) return true;
  const FileId reached = IdOf(path);
  if (!reached.exists || reached == IdOf(target)) return true;
  cause = "it leads to a file that " + target + " does not name";
  return false;
}

// OutputPathProblem's judgement of the name the file is made under.
std::string TargetProblem(const std::string& path) {
  const PathKind kind = KindOf(path);
  if (kind == PathKind::Folder) return path + " is a folder";
  // Said only after the folder and the name's length, which explain it better.
  const std::string unreachable = kind == PathKind::Unreachable ? SystemError() : "";
  const std::string folder = FolderOf(path);
  switch (KindOf(folder)) {
    case PathKind::Folder: break;
    case PathKind::Missing: return "the folder " + folder + " does not exist";
    case PathKind::Unreachable: return "cannot reach " + folder + ": " + SystemError();
    default: return folder + " is not a folder";
  }
  const size_t length = NameOf(path).size(), longest = LongestName(folder);
  if (length > longest) {
    return "the file name is " + std::to_string(length) + " bytes long; the folder " + folder +
           " takes names of at most " + std::to_string(longest);
  }
  if (kind == PathKind::Unreachable) return "cannot reach " + path + ": " + unreachable;
  const bool exists = kind == PathKind::File || kind == PathKind::Other;
  if (exists && !MayWrite(path)) return "cannot write " + path + ": " + SystemError();
  // A device or pipe is written in place; anything else needs a temporary file beside it.
  if (kind == PathKind::Other) return "";
  if (!MayCreateIn(folder)) return "cannot write in the folder " + folder + ": " + SystemError();
  // The longer of the two temporary names must reach the folder too (a path
  // near the system's longest).
  if (KindOf(TemporaryTemplate(path, HiddenPrefix)) == PathKind::Unreachable) {
    return "cannot make a temporary file beside " + path + ": " + SystemError();
  }
  return "";
}

}  // namespace

std::string OutputPathProblem(const std::string& path) {
  if (path.empty()) return "the file name is empty";
  // A device or pipe, however it is reached, is written in place: there is
  // no name of it to judge.
  if (KindOf(path) == PathKind::Other) return MayWrite(path) ? "" : "cannot write " + path + ": " + SystemError();
  std::string target, cause;
  if (!TargetOf(path, target, cause)) return "cannot write " + path + ": " + cause;
  const std::string problem = TargetProblem(target);
  return problem.empty() || target == path ? problem : path + " leads to " + target + ": " + problem;
}

bool SameOutput(const std::string& a, const std::string& b) {
  const FileId first = IdOf(a), second = IdOf(b);
  if (first.exists || second.exists) return first == second;
  // Nothing there yet: a dangling link's file is the one its target names.
  std::string x, y, cause;
  if (!TargetOf(a, x, cause)) x = a;
  if (!TargetOf(b, y, cause)) y = b;
  const FileId folder = IdOf(FolderOf(x));
  return folder.exists && folder == IdOf(FolderOf(y)) && NameOf(x) == NameOf(y);
}

bool WriteFileWhole(const std::string& path, const FileWriter& write, std::string& error) {
  int inPlace = -1;
  if (!OpenInPlace(path, inPlace)) {
    error = "cannot write " + path + ": " + SystemError();
    return false;
  }
  if (inPlace >= 0) return WriteInPlace(path, inPlace, write, error);

  std::string target, cause;
  if (!TargetOf(path, target, cause)) {
    error = "cannot write " + path + ": " + cause;
    return false;
  }
  std::string temporary = TemporaryTemplate(target, "");
  const int descriptor = CreateTemporaryFile(temporary, target);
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
  const bool ok = WriteAndClose(file, write, true, cause) && RenameOver(temporary, target, cause);
  if (!ok) {
    std::remove(temporary.c_str());
    error = "cannot write " + path + ": " + cause;
  }
  return ok;
}

bool OpenEncoderOutput(const std::string& out, EncoderOutput& output, std::string& error) {
  output = EncoderOutput{out, "", "", -1};
  if (!OpenInPlace(out, output.stream)) {
    error = "cannot write " + out + ": " + SystemError();
    return false;
  }
  if (output.stream >= 0) return true;
  std::string cause;
  if (!TargetOf(out, output.target, cause)) {
    error = "cannot write " + out + ": " + cause;
    return false;
  }
  std::string temporary = TemporaryTemplate(output.target, HiddenPrefix);
  const int file = CreateTemporaryFile(temporary, output.target);
  if (file < 0) {
    error = "cannot make a temporary file beside " + out + ": " + SystemError();
    return false;
  }
  CloseDescriptor(file);
  output.temporary = temporary;
  return true;
}

bool KeepEncoderOutput(EncoderOutput& output, std::string& error) {
  if (output.stream >= 0) CloseDescriptor(output.stream);
  output.stream = -1;
  if (output.temporary.empty()) return true;
  // The program has closed its file but need not have synced it: the rename
  // must not expose a file whose bytes are not on the disk yet.
  std::string cause;
  std::FILE* file = std::fopen(output.temporary.c_str(), "ab");
  bool ok = file && SyncToDisk(file);
  if (!ok) cause = SystemError();
  if (file) std::fclose(file);
  ok = ok && RenameOver(output.temporary, output.target, cause);
  if (!ok) {
    std::remove(output.temporary.c_str());
    error = "cannot move the finished file into place as " + output.out + " (" + cause + ")";
  }
  output.temporary.clear();
  return ok;
}

void DropEncoderOutput(EncoderOutput& output) {
  if (output.stream >= 0) CloseDescriptor(output.stream);
  output.stream = -1;
  if (!output.temporary.empty()) std::remove(output.temporary.c_str());
  output.temporary.clear();
}
