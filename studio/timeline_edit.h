// The studio's edits of the timeline, as functions over its authoring form
// (timeline_builder.h's scenes, tracks, curves and keys): insert, delete,
// move with snapping, tangents, steps, exact numbers, and the history that
// undoes and redoes them. No GL and no drawing here; the studio's curve
// editor and tracker view call these, host tests hold them to their tables.
//
// An edit changes `TimelineEdit::scenes` and packs them again (PackTimeline)
// into the tables the engine plays, so every edit shows in the next frame
// once the caller hands the new view to playback (ReplaceTimeline). Packing
// zeroes the floats no evaluation reads, so what plays and what is saved are
// always what the scenes say.
//
// Keys are named by KeyRef: the scene, the track's place in the scene, the
// component, the key's place in its curve. A curve always keeps at least one
// key, and its keys' beats increase strictly inside [0, scene length]. A
// component with one key is a constant; inserting a key makes it keyed.
//
// Order of use: StartEdit from the timeline that plays; then, per edit,
// BeginChange, the edit functions, EndChange (one undo step; a drag calls
// the functions on every move from the state BeginChange kept, and ends the
// change once, on release). Undo and Redo step through the history.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/timeline_builder.h"
#include "timeline/timeline.h"

struct Production;

struct KeyRef {
  int32_t scene = 0;
  int32_t track = 0;
  int32_t component = 0;
  int32_t key = 0;
};
bool operator==(const KeyRef& a, const KeyRef& b);
bool operator<(const KeyRef& a, const KeyRef& b);  // by scene, track, component, key

// The scenes of a packed timeline in their authoring form: what
// PackTimeline packs back to the same words. Step keys carry StepMarker in
// m0, as the packed tables do.
std::vector<SceneSource> ScenesOf(const Timeline& timeline);

struct TimelineEdit {
  const Production* production = nullptr;
  std::vector<SceneSource> scenes;
  // What plays: the scenes packed, and their view with the production's
  // names. The view's tables move at every edit: hand it to playback again.
  PackedTimeline packed;
  Timeline view = {};
  // The history: the scenes before each change, and those undone.
  std::vector<std::vector<SceneSource>> undo;
  std::vector<std::vector<SceneSource>> redo;
  // The scenes as the file last saved or read holds them: the timeline is
  // dirty while they differ.
  std::vector<SceneSource> saved;
  // The state BeginChange kept, while a change is open.
  bool changing = false;
  std::vector<SceneSource> before;
};

// Starts editing `timeline` (read from a file or built in); it is the saved
// state.
void StartEdit(TimelineEdit& edit, const Timeline& timeline, const Production& production);
// Whether the scenes differ from the saved ones.
bool IsDirty(const TimelineEdit& edit);
// The scenes now are what the file holds (after a save, or a reload).
void MarkSaved(TimelineEdit& edit);
// Takes another timeline as the one edited and saved, history cleared (a
// file changed by another program while nothing was unsaved).
void ReplaceEdited(TimelineEdit& edit, const Timeline& timeline);

void BeginChange(TimelineEdit& edit);
// Packs what the change did; a change that changed nothing leaves no step.
// False, with the scenes as they were before the change, when they do not
// pack (the error in `error`).
bool EndChange(TimelineEdit& edit, std::string& error);
// Packs the scenes as they are now, mid-change (a drag's every move), so
// that the next frame shows them. False when they do not pack.
bool Repack(TimelineEdit& edit, std::string& error);
// The scenes as they were when the open change began (a drag recomputes
// from them at every move).
void RestoreChangeStart(TimelineEdit& edit);
bool Undo(TimelineEdit& edit);  // false when there is nothing to undo
bool Redo(TimelineEdit& edit);

// ---- Edits: each changes `edit.scenes` only (between BeginChange and
// EndChange). ----

// The curve a KeyRef's scene, track and component name; null when there is
// none.
Curve* CurveOf(TimelineEdit& edit, const KeyRef& at);
const Curve* CurveOf(const TimelineEdit& edit, const KeyRef& at);
float SceneLength(const TimelineEdit& edit, int32_t scene);

// A key at `beat` (local to the scene, clamped to it) with the value the
// curve has there, the curve's shape kept: a Hermite segment is split into
// two that trace the same cubic, a step segment into two steps. Returns the
// new key's index, or that of a key already at `beat`; -1 when the curve
// does not exist.
int32_t InsertKey(TimelineEdit& edit, KeyRef curve, float beat);
// Sets (or adds, as InsertKey does) the key at `beat` to `value`; its index.
int32_t SetValueAt(TimelineEdit& edit, KeyRef curve, float beat, float value);
// Deletes the keys; a curve keeps its last key. `keys` may be in any order.
void DeleteKeys(TimelineEdit& edit, const std::vector<KeyRef>& keys);
// Moves the keys by `beats` and `value` from where they are: each beat
// snapped to the nearest multiple of `grid` (none when 0), kept inside the
// scene and strictly between the neighbours that do not move. Moved keys
// keep their indices (a key never passes another). `keys` may be in any
// order, and name keys of several curves.
void MoveKeys(TimelineEdit& edit, const std::vector<KeyRef>& keys, float beats, float value, float grid);
// Sets one key's beat (snapped and kept as MoveKeys keeps it) or value.
void SetKeyBeat(TimelineEdit& edit, const KeyRef& key, float beat);
void SetKeyValue(TimelineEdit& edit, const KeyRef& key, float value);
// The tangents of the segment that starts at `key`: m0 leaving it, m1
// reaching the next key, both scaled to the segment (timeline_builder.h).
// A step segment becomes Hermite. Nothing for the last key.
void SetTangents(TimelineEdit& edit, const KeyRef& key, float m0, float m1);
// Makes the segments that start at `keys` steps, or, when all of them are
// steps already, straight lines (m0 = m1 = the value difference). The last
// key of a curve starts no segment and is left alone.
void ToggleStep(TimelineEdit& edit, const std::vector<KeyRef>& keys);

// Whether two scenes are the same, their floats bit for bit.
bool SameScene(const SceneSource& a, const SceneSource& b);

// The value of a curve at a local beat, as the engine evaluates it.
float CurveValue(const Curve& curve, float beat);
// The beat `beat` snapped to the nearest multiple of `grid` (unchanged for a
// grid of 0).
float SnapBeat(float beat, float grid);
