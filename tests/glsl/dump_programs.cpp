// Writes the full source of every program the demo compiles into a folder, one
// file each, exactly as the driver receives it: the 22 recipes' string-table
// fragments concatenated in order (program_00.frag to program_21.frag) and the
// loading bar (loader.frag). Reference front ends and people read these; the
// demo never does.
#include <cstdio>
#include <fstream>
#include <string>

#include "host/loading_screen.h"
#include "host/program_assembly.h"

namespace {

// glCreateShaderProgramv takes the fragments as separate strings of one
// shader, which the compiler reads as if they were joined with nothing between.
std::string RecipeSource(int program) {
  std::string source;
  for (const std::string& fragment : RecipeSources(program)) source += fragment;
  return source;
}

std::string ProgramFileName(int program) {
  char name[32];
  std::snprintf(name, sizeof name, "program_%02d.frag", program);
  return name;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (file) return true;
  std::fprintf(stderr, "dump_programs: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dump_programs FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool written = WriteFile(folder + "/loader.frag", LoaderSource);
  for (int k = 0; k < ProgramCount; ++k) written = WriteFile(folder + "/" + ProgramFileName(k), RecipeSource(k)) && written;
  return written ? 0 : 1;
}
