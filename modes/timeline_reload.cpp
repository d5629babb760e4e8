#include "modes/timeline_reload.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/playback.h"
#include "engine/scene_starts.h"
#include "graph/pass_executor.h"

void WatchTimeline(TimelineWatch& watch, const std::string& path) {
  watch.path = path;
  // What the command line read: a change after this is a save.
  watch.stamp = StampOf(path);
}

void ReplaceTimeline(Playback& playback, const Timeline& timeline, bool precalc) {
  RenderState& render = playback.engine->render;
  Transport& transport = playback.transport;
  const double nowMs = PlaybackMs(playback);
  const double beat = CurrentBeat(transport, nowMs);
  const bool looping = transport.looping;
  render.timeline = &timeline;
  transport.timeline = &timeline;
  // The loop keeps its beats, as far as the new timeline reaches: an edit
  // made while looping two bars goes on looping them.
  if (looping) SetLoop(transport, transport.loopStart, std::min(transport.loopEnd, double(TimelineEnd(timeline))), nowMs);
  if (precalc) RenderFrame(render, 0.0f, 0.0f, true);
  WorkOutSceneStarts(render);
  playback.redraw = true;  // paused, the picture of the new timeline
  // A shorter timeline: a seek to its end, music and all. Otherwise the
  // music plays on where it is.
  if (beat > LastBeat(transport)) SeekTo(transport, beat, nowMs);
}

bool ReloadChangedTimeline(TimelineWatch& watch, Playback& playback) {
  const double nowMs = PlaybackMs(playback);
  const FileStamp stamp = StampOf(watch.path);
  if (PollSave(watch.settle, watch.stamp, stamp, nowMs) != SaveState::Settled) return false;
  auto loaded = std::make_unique<LoadedTimeline>();
  const std::string problem = LoadTimelineFile(watch.path, *playback.engine->render.production, *loaded);
  // Saved again while it was read: neither what was read nor its fault counts.
  if (!ReadStands(watch.settle, stamp, StampOf(watch.path), nowMs)) return false;
  watch.stamp = stamp;
  if (!problem.empty()) {
    if (problem != watch.problem) {
      std::fprintf(stderr, "beatmarch: %s; the timeline plays on as it was until a save that reads\n",
                   problem.c_str());
    }
    watch.problem = problem;
    return false;
  }
  watch.problem.clear();
  ReplaceTimeline(playback, loaded->view);
  watch.current = std::move(loaded);
  return true;
}

bool TimelineChangedOnDisk(const TimelineWatch& watch) { return !SameStamp(StampOf(watch.path), watch.stamp); }

void TakeOwnSave(TimelineWatch& watch) {
  watch.stamp = StampOf(watch.path);
  watch.settle = {};
  watch.problem.clear();
}
