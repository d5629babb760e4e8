// --new DIR: a small production of the project's own making written into a
// new or empty folder, to start from: one sphere-traced world, a bloom and
// a grading pass, two scenes with camera moves and a flash on the beats,
// every file commented for a maker to learn from (docs/production.md walks
// through it). `beatmarch --production DIR` plays it as it is.
//
// Its files are data/new_production/ of the repository, embedded at build
// time (tools/embed_files.cmake) as NewProductionFiles.
#pragma once

struct Options;

struct NewProductionFile {
  const char* path;  // relative to the folder, with "/" between parts
  const char* text;
};
extern const NewProductionFile NewProductionFiles[];
extern const int NewProductionFileCount;

// 0 when every file was written whole; 2 for a folder that may not take
// them, 1 for a failed write, each after one line on stderr.
int WriteNewProduction(const Options& options);
