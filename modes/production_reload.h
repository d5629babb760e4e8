// Development mode's live production: with --production DIR, every file of
// the production (production.toml, its timeline or --timeline's file, every
// shader file it names) is polled between frames, one stat each when nothing
// changed, and read once every changed file has settled
// (platform/save_settle.h: still for a few tens of milliseconds, by the
// playback's clock, and still while read). A save after which the folder
// reads and every program compiles replaces what plays: the graph, programs,
// targets, tempo and timeline, the picture staying at its beat. A save that
// does not read or compile keeps the running production, and its one line
// goes to stderr once (and stays in `problem` until a save that works, for
// the window to show).
//
// Order of use: WatchProduction once, after loading; ReloadChangedProduction
// between two frames, every frame.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/timeline_file.h"
#include "platform/file_system.h"
#include "platform/save_settle.h"

struct Playback;

struct ProductionWatch {
  std::string dir;
  std::string timelineFile;  // --timeline's, played in place of the folder's own; "" for none
  // Every file the production read, with its stamp as last read, and a
  // change of it since, until the save has settled and been read.
  std::vector<std::string> paths;
  std::vector<FileStamp> stamps;
  std::vector<SaveSettle> settles;
  // What plays once a save replaced what the command line read, and what
  // played before it (the engine may still hold pointers into it until the
  // swap is done).
  std::unique_ptr<Production> current, previous;
  std::unique_ptr<LoadedTimeline> currentTimeline, previousTimeline;
  std::string problem;  // the last save's, until one works
};

void WatchProduction(ProductionWatch& watch, const Production& production, const std::string& timelineFile);
// True when a changed file was read and its production now plays.
bool ReloadChangedProduction(ProductionWatch& watch, Playback& playback);
// True when a file of the production is not as last read, one stat a file.
bool ProductionChangedOnDisk(const ProductionWatch& watch);
// `path`, one of the files watched, as it is now is taken as read: the
// program's own save of the timeline that plays is not read back.
void TakeOwnSave(ProductionWatch& watch, const std::string& path);
// The timeline file the production plays: --timeline's, or the folder's own.
std::string PlayedTimelineFile(const ProductionWatch& watch, const Production& production);
