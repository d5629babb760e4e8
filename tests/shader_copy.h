// A throw-away copy of the repository's shaders/ folder, for tests of the
// live reload to edit, delete and restore fragment files in.
//
//   ShaderCopy copy;
//   copy.Write("post/GradeMain.glsl", copy.Read("post/GradeMain.glsl") + "// edited\n");
#pragma once
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdint>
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
    // A folder of its own: the clock and the address make the name unique
    // enough for tests that run one at a time.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = "beatmarch-shaders-" + std::to_string(now) + "-" + std::to_string(uintptr_t(this));
    dir = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::create_directories(dir);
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
    static int seconds = 0;
    const auto base = std::filesystem::file_time_type(std::chrono::hours(24 * 365 * 40));
    std::filesystem::last_write_time(Path(file), base + std::chrono::seconds(++seconds));
  }

  void Remove(const std::string& file) const { std::filesystem::remove(Path(file)); }
};
