// Writes the full source of every program the demo compiles into a folder, one
// file each, exactly as the driver receives it: the 22 recipes' string-table
// fragments concatenated in order (program_00.frag to program_21.frag) and
// the loading bar (loader.frag). Reference front ends and people read these;
// the demo never does.
// With --new, the programs of the production that `beatmarch --new` writes
// instead (program_00.frag, ...), read from the binary's own copy of its files;
// with --production DIR, those of the production folder DIR (the examples).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/production_folder.h"
#include "graph/render_targets.h"
#include "engine/glsl_dialect.h"
#include "engine/loading_screen.h"
#include "engine/program_assembly.h"
#include "modes/new_production.h"

namespace {

// glCreateShaderProgramv takes the fragments as separate strings of one
// shader, which the compiler reads as if they were joined with nothing between.
std::string Joined(const std::vector<std::string>& fragments) {
  std::string source;
  for (const std::string& fragment : fragments) source += fragment;
  return source;
}

std::string RecipeSource(const Production& production, int program, bool es) {
  const std::vector<std::string> fragments = RecipeSources(production, program);
  return Joined(es ? ToEsFragments(fragments, NonRepeatingInputUnits(production, program)) : fragments);
}

// The production --new writes, as the program reads it from the folder.
bool ReadNewProduction(Production& production) {
  std::string text;
  std::vector<FolderFile> files;
  for (int f = 0; f < NewProductionFileCount; ++f) {
    const std::string path = NewProductionFiles[f].path;
    if (path == ProductionFileName) text = NewProductionFiles[f].text;
    else files.push_back({path, NewProductionFiles[f].text});
  }
  const std::string problem = ReadProductionText(text, files, "new", production);
  if (problem.empty()) return true;
  std::fprintf(stderr, "dump_programs: %s\n", problem.c_str());
  return false;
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
  bool es = false, made = false, usable = argc >= 2;
  std::string productionDir;
  for (int a = 2; a < argc; ++a) {
    const std::string flag = argv[a];
    if (flag == "--production" && a + 1 < argc) {
      productionDir = argv[++a];
      continue;
    }
    es = es || flag == "--es";
    made = made || flag == "--new";
    usable = usable && (flag == "--es" || flag == "--new");
  }
  if (!usable || (made && !productionDir.empty())) {
    std::fprintf(stderr, "usage: dump_programs FOLDER [--es] [--new | --production DIR]\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (made || !productionDir.empty()) {
    Production production;
    if (made && !ReadNewProduction(production)) return 1;
    if (!productionDir.empty()) {
      if (const std::string problem = ReadProductionFolder(productionDir, production); !problem.empty()) {
        std::fprintf(stderr, "dump_programs: %s\n", problem.c_str());
        return 1;
      }
    }
    bool written = true;
    for (int k = 0; k < ProgramCountOf(production); ++k) {
      written = WriteFile(folder + "/" + ProgramFileName(k), RecipeSource(production, k, es)) && written;
    }
    return written ? 0 : 1;
  }
  const std::string loader = es ? Joined(ToEsFragments({LoaderSource})) : std::string(LoaderSource);
  bool written = WriteFile(folder + "/loader.frag", loader);
  for (int k = 0; k < ProgramCount; ++k) {
    written = WriteFile(folder + "/" + ProgramFileName(k), RecipeSource(BuiltInProduction(), k, es)) && written;
  }
  return written ? 0 : 1;
}
