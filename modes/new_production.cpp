/*
 * Writes the embedded starter production into a folder. The folder is checked first with
 * NewFolderProblem (exit 2), every NewProductionFiles entry is gathered into one list and written
 * through WriteFolderFiles (exit 1), and only then is the command to play it printed.
 */
#include "modes/new_production.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/printable.h"
#include "modes/options.h"
#include "modes/production_out.h"

int WriteNewProduction(const Options& options) {
  const std::string& dir = options.newDir;
  // The same rule as --production-out's: nobody's work is written over.
  if (const std::string problem = NewFolderProblem(dir); !problem.empty()) {
    // Printable keeps the folder's name as typed from garbling the message line.
    std::fprintf(stderr, "beatmarch: --new: %s %s\n", Printable(dir).c_str(), problem.c_str());
    return 2;
  }
  std::vector<FolderFile> files;
  for (int f = 0; f < NewProductionFileCount; ++f) files.push_back({NewProductionFiles[f].path, NewProductionFiles[f].text});
  if (const std::string problem = WriteFolderFiles(dir, files); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: --new: %s\n", problem.c_str());
    return 1;
  }
  std::printf("A new production is in %s: play it with beatmarch --production %s --windowed\n", Printable(dir).c_str(),
              Printable(dir).c_str());
  return 0;
}
