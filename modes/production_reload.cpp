#include "modes/production_reload.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "data/printable.h"
#include "data/production_folder.h"
#include "engine/engine.h"
#include "engine/playback.h"
#include "engine/production_change.h"

namespace {

// production.toml, the timeline played, and every shader file, by path. A
// file watched before keeps the stamp it was read with; a new one is taken
// as it is now.
void NoteFiles(ProductionWatch& watch, const Production& production) {
  std::vector<std::string> paths = {watch.dir + "/" + ProductionFileName, PlayedTimelineFile(watch, production)};
  for (const std::string& file : production.fragmentFiles) {
    if (!file.empty()) paths.push_back(watch.dir + "/" + file);
  }
  std::vector<FileStamp> stamps;
  for (const std::string& path : paths) {
    const auto known = std::find(watch.paths.begin(), watch.paths.end(), path);
    stamps.push_back(known != watch.paths.end() ? watch.stamps[size_t(known - watch.paths.begin())] : StampOf(path));
  }
  watch.paths = std::move(paths);
  watch.stamps = std::move(stamps);
  watch.settles.assign(watch.paths.size(), SaveSettle());
}

// Polls every file, one stat each, into `polled`: true once some file
// changed and every changed one has settled, so that a save of several
// files is read as one.
bool ChangesSettled(ProductionWatch& watch, double nowMs, std::vector<FileStamp>& polled) {
  bool changed = false, settled = true;
  polled.clear();
  for (size_t i = 0; i < watch.paths.size(); ++i) {
    polled.push_back(StampOf(watch.paths[i]));
    const SaveState state = PollSave(watch.settles[i], watch.stamps[i], polled.back(), nowMs);
    changed = changed || state != SaveState::Unchanged;
    settled = settled && state != SaveState::Settling;
  }
  return changed && settled;
}

// After the files were read: true, and their stamps taken as read, when none
// moved meanwhile; otherwise every file settles anew.
bool ReadsStand(ProductionWatch& watch, const std::vector<FileStamp>& polled, double nowMs) {
  bool stand = true;
  for (size_t i = 0; i < watch.paths.size(); ++i) {
    stand = ReadStands(watch.settles[i], polled[i], StampOf(watch.paths[i]), nowMs) && stand;
  }
  if (stand) watch.stamps = polled;
  return stand;
}

void Refuse(ProductionWatch& watch, const std::string& problem) {
  if (problem != watch.problem) {
    std::fprintf(stderr, "beatmarch: %s; the production plays on as it was until a save that works\n",
                 Printable(problem).c_str());
  }
  watch.problem = problem;
}

}  // namespace

void WatchProduction(ProductionWatch& watch, const Production& production, const std::string& timelineFile) {
  watch.dir = production.folder;
  watch.timelineFile = timelineFile;
  NoteFiles(watch, production);
}

bool ReloadChangedProduction(ProductionWatch& watch, Playback& playback) {
  const double polledMs = PlaybackMs(playback);
  std::vector<FileStamp> polled;
  if (!ChangesSettled(watch, polledMs, polled)) return false;
  auto fresh = std::make_unique<Production>();
  auto timeline = std::make_unique<LoadedTimeline>();
  const std::string folderProblem = ReadProductionFolder(watch.dir, *fresh);
  const std::string timelineProblem = folderProblem.empty() && !watch.timelineFile.empty()
                                          ? LoadTimelineFile(watch.timelineFile, *fresh, *timeline)
                                          : "";
  // Saved again while it was read: neither what was read nor its fault counts.
  if (!ReadsStand(watch, polled, polledMs)) return false;
  if (!folderProblem.empty()) {
    Refuse(watch, folderProblem);
    return false;
  }
  // A file the new production names (a new shader file) is watched from now on.
  NoteFiles(watch, *fresh);
  if (!timelineProblem.empty()) {
    Refuse(watch, timelineProblem);
    return false;
  }
  const Timeline* played = watch.timelineFile.empty() ? &fresh->timeline : &timeline->view;
  Engine& engine = *playback.engine;
  Transport& transport = playback.transport;
  const double nowMs = PlaybackMs(playback);
  const double beat = CurrentBeat(transport, nowMs);
  if (std::string problem = ChangeProduction(engine, *fresh, *played); !problem.empty()) {
    Refuse(watch, problem);
    return false;
  }
  watch.problem.clear();
  // The transport plays the new timeline at the new tempo from the same beat
  // (the end's, when it is shorter); the loop follows the new lengths.
  const bool looping = transport.looping;
  transport.timeline = played;
  transport.beatsPerSecond = fresh->beatsPerSecond;
  if (looping) ToggleLoop(transport, nowMs);
  SeekTo(transport, beat, nowMs);
  if (looping) ToggleLoop(transport, nowMs);
  watch.previous = std::move(watch.current);
  watch.previousTimeline = std::move(watch.currentTimeline);
  watch.current = std::move(fresh);
  watch.currentTimeline = std::move(timeline);
  return true;
}

bool ProductionChangedOnDisk(const ProductionWatch& watch) {
  for (size_t i = 0; i < watch.paths.size(); ++i) {
    if (!SameStamp(StampOf(watch.paths[i]), watch.stamps[i])) return true;
  }
  return false;
}

void TakeOwnSave(ProductionWatch& watch, const std::string& path) {
  for (size_t i = 0; i < watch.paths.size(); ++i) {
    if (watch.paths[i] != path) continue;
    watch.stamps[i] = StampOf(path);
    watch.settles[i] = {};
  }
}

std::string PlayedTimelineFile(const ProductionWatch& watch, const Production& production) {
  return watch.timelineFile.empty() ? watch.dir + "/" + production.timelineFile : watch.timelineFile;
}
