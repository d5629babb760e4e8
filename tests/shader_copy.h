// A throw-away copy of the repository's shaders/ folder, for tests of the
// live reload to edit, delete and restore fragment files in.
//
//   ShaderCopy copy;
//   copy.Write("post/GradeMain.glsl", copy.Read("post/GradeMain.glsl") + "// edited\n");
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ShaderCopy {
  std::string dir;

  ShaderCopy() {
    char name[] = "/tmp/beatmarch-shaders-XXXXXX";
    dir = mkdtemp(name);
    std::filesystem::copy(SHADERS_DIR, dir, std::filesystem::copy_options::recursive);
  }
  ~ShaderCopy() { std::filesystem::remove_all(dir); }
  ShaderCopy(const ShaderCopy&) = delete;
  ShaderCopy& operator=(const ShaderCopy&) = delete;

  std::string Path(const std::string& file) const { return dir + "/" + file; }

  std::string Read(const std::string& file) const { return ReadText(Path(file)); }

  // Writes `text` and moves the modification time on by a whole second from
  // the last write's, so that a poll tells the save from the one before even
  // where the file system's clock is coarse.
  void Write(const std::string& file, const std::string& text) {
    std::ofstream(Path(file), std::ios::binary | std::ios::trunc) << text;
    static time_t seconds = 1000000000;
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ++seconds;
    utimensat(AT_FDCWD, Path(file).c_str(), times, 0);
  }

  void Remove(const std::string& file) const { std::filesystem::remove(Path(file)); }
};
