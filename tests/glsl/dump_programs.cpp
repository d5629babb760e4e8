// Writes the full source of every program the demo compiles into a folder, one
// file each, exactly as the driver receives it: the 22 recipes' string-table
// fragments concatenated in order (program_00.frag to program_21.frag) and
// the loading bar (loader.frag). Reference front ends and people read these;
// the demo never does.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "graph/render_targets.h"
#include "engine/glsl_dialect.h"
#include "engine/loading_screen.h"
#include "engine/program_assembly.h"

namespace {

// glCreateShaderProgramv takes the fragments as separate strings of one
// shader, which the compiler reads as if they were joined with nothing between.
std::string Joined(const std::vector<std::string>& fragments) {
  std::string source;
  for (const std::string& fragment : fragments) source += fragment;
  return source;
}

std::string RecipeSource(int program, bool es) {
  const std::vector<std::string> fragments = RecipeSources(BuiltInProduction(), program);
  return Joined(es ? ToEsFragments(fragments, NonRepeatingInputUnits(BuiltInProduction(), program)) : fragments);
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
  const bool es = argc == 3 && std::string(argv[2]) == "--es";
  if (argc != 2 && !es) {
    std::fprintf(stderr, "usage: dump_programs FOLDER [--es]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string loader = es ? Joined(ToEsFragments({LoaderSource})) : std::string(LoaderSource);
  bool written = WriteFile(folder + "/loader.frag", loader);
  for (int k = 0; k < ProgramCount; ++k) {
    written = WriteFile(folder + "/" + ProgramFileName(k), RecipeSource(k, es)) && written;
  }
  return written ? 0 : 1;
}
