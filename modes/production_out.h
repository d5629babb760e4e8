// --production-out DIR: the production that would play (the demo, or
// --production's folder with --timeline's file in place of its own) written
// as a production folder: production.toml, the timeline, every shader file,
// and the music when there is one to copy. Playing the folder draws what
// the production draws, frame for frame.
//
// The folder is new, or empty: a folder that holds anything is refused, so
// that nobody's work is written over.
#pragma once
#include <string>
#include <vector>

#include "data/production_folder.h"

struct Options;

// 0 when every file was written whole; 2 for a folder that may not take
// them, 1 for a failed write, each after one line on stderr.
int WriteProductionOut(const Options& options);

// Why `dir` cannot take a new production ("holds files already: ..."); ""
// when it can: it is missing, or an empty folder. --new asks the same.
std::string NewFolderProblem(const std::string& dir);

// Writes each file whole at its path under `dir`, making the folders it
// needs; "" when all are written, otherwise the one line that says why not.
std::string WriteFolderFiles(const std::string& dir, const std::vector<FolderFile>& files);
