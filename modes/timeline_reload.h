// Development mode's live timeline: with --timeline FILE, the file is polled
// between frames (one stat when nothing changed) and read once a save has
// settled (platform/save_settle.h: still for a few tens of milliseconds, by
// the playback's clock, and still while read). A save that reads without
// fault replaces the timeline the engine and its transport play; the
// precalc frame is drawn again (its programs take the first scene's tracks)
// and the picture jumps to the beat it was at, so that every uniform holds
// what playing the new timeline from the start would leave. A save that does
// not read keeps the running timeline, and its one line goes to stderr once
// (and stays in `problem` until a save that reads, for a window to show).
//
// Order of use: WatchTimeline once, after loading; ReloadChangedTimeline
// between two frames, every frame.
#pragma once
#include <memory>
#include <string>

#include "data/timeline_file.h"
#include "platform/file_system.h"
#include "platform/save_settle.h"

struct Playback;

struct TimelineWatch {
  std::string path;
  FileStamp stamp;  // as last read, or taken as known
  SaveSettle settle;  // a change since, until it has settled and been read
  // The timeline in use once a save replaced the first one (which the
  // command line read and keeps); the one before stays until then.
  std::unique_ptr<LoadedTimeline> current;
  std::string problem;  // the last save's, until one reads
};

void WatchTimeline(TimelineWatch& watch, const std::string& path);

// True when a changed file was read and now plays.
bool ReloadChangedTimeline(TimelineWatch& watch, Playback& playback);
// True when the file is not as last read (a save not yet read), by one stat.
bool TimelineChangedOnDisk(const TimelineWatch& watch);
// The file as it is now is taken as read: the program's own save of what
// already plays is not read back.
void TakeOwnSave(TimelineWatch& watch);

// Makes `playback` play `timeline` from the beat it is at (clamped to the
// new end), as described above. `timeline` must outlive its use. Without
// `precalc`, the precalc frame is not drawn again: for a timeline whose
// first scene is the one the last precalc frame drew with (an edit of a
// later scene), whose render-once images it would draw the same.
void ReplaceTimeline(Playback& playback, const Timeline& timeline, bool precalc = true);
