#include "modes/production_reload.h"

#include <cstdio>
#include <utility>

#include "data/printable.h"
#include "data/production_folder.h"
#include "engine/engine.h"
#include "engine/playback.h"
#include "engine/production_change.h"

namespace {

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.modifiedNanoseconds == b.modifiedNanoseconds && a.size == b.size &&
         a.inode == b.inode;
}

// production.toml, the timeline played, and every shader file, by path.
void NoteFiles(ProductionWatch& watch, const Production& production) {
  watch.paths = {watch.dir + "/" + ProductionFileName,
                 watch.timelineFile.empty() ? watch.dir + "/" + production.timelineFile : watch.timelineFile};
  for (const std::string& file : production.fragmentFiles) {
    if (!file.empty()) watch.paths.push_back(watch.dir + "/" + file);
  }
  watch.stamps.clear();
  for (const std::string& path : watch.paths) watch.stamps.push_back(StampOf(path));
}

bool AnyChanged(ProductionWatch& watch) {
  bool changed = false;
  for (size_t i = 0; i < watch.paths.size(); ++i) {
    const FileStamp stamp = StampOf(watch.paths[i]);
    if (SameStamp(stamp, watch.stamps[i])) continue;
    watch.stamps[i] = stamp;
    changed = true;
  }
  return changed;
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
  if (!AnyChanged(watch)) return false;
  auto fresh = std::make_unique<Production>();
  if (std::string problem = ReadProductionFolder(watch.dir, *fresh); !problem.empty()) {
    Refuse(watch, problem);
    return false;
  }
  // A file the new production names (a new shader file) is watched from now on.
  NoteFiles(watch, *fresh);
  auto timeline = std::make_unique<LoadedTimeline>();
  const Timeline* played = &fresh->timeline;
  if (!watch.timelineFile.empty()) {
    if (std::string problem = LoadTimelineFile(watch.timelineFile, *fresh, *timeline); !problem.empty()) {
      Refuse(watch, problem);
      return false;
    }
    played = &timeline->view;
  }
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
