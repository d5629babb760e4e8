#include "studio/timeline_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "data/production.h"

bool operator==(const KeyRef& a, const KeyRef& b) {
  return a.scene == b.scene && a.track == b.track && a.component == b.component && a.key == b.key;
}

bool operator<(const KeyRef& a, const KeyRef& b) {
  return std::tie(a.scene, a.track, a.component, a.key) < std::tie(b.scene, b.track, b.component, b.key);
}

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Bit for bit, so that a -0 typed over a 0 is a change, as it is in the file.
bool SameScenes(const std::vector<SceneSource>& a, const std::vector<SceneSource>& b) {
  if (a.size() != b.size()) return false;
  for (size_t m = 0; m < a.size(); ++m) {
    if (!SameScene(a[m], b[m])) return false;
  }
  return true;
}

// Every number of a key stays where the packer accepts it.
float KeyNumber(double number) {
  return float(std::clamp(number, double(-LargestKeyNumber), double(LargestKeyNumber)));
}

bool IsStep(const CurveKey& key) { return key.m0 == StepMarker; }

// The floats packing would store for the curve's unread places (the last
// key's tangents, a step's m1), so that the scenes stay what reading the
// packed tables back gives and an edit undone by hand is not a change.
void ZeroUnread(Curve& curve) {
  for (size_t k = 0; k < curve.keys.size(); ++k) {
    CurveKey& key = curve.keys[k];
    if (k + 1 == curve.keys.size()) key.m0 = 0;
    if (k + 1 == curve.keys.size() || IsStep(key)) key.m1 = 0;
  }
}

// The keys named in `keys`, per curve: each curve once, with the indices of
// its keys that exist, increasing and without repeats.
struct CurveKeys {
  Curve* curve;
  int32_t scene;
  std::vector<int32_t> indices;
};

std::vector<CurveKeys> GroupByCurve(TimelineEdit& edit, std::vector<KeyRef> keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<CurveKeys> groups;
  for (const KeyRef& key : keys) {
    Curve* curve = CurveOf(edit, key);
    if (!curve || key.key < 0 || key.key >= int32_t(curve->keys.size())) continue;
    if (groups.empty() || groups.back().curve != curve) groups.push_back({curve, key.scene, {}});
    groups.back().indices.push_back(key.key);
  }
  return groups;
}

// Where a moved key may sit: inside the scene and strictly between the keys
// around it that stay, and on the grid when there is one (grid 0: none).
// `after` and `before` are the staying neighbours' beats (none: -inf and
// +inf).
struct Room {
  double after, before, length, grid;
};

bool Allowed(const Room& room, float beat) {
  if (!(beat > room.after && beat < room.before && beat >= 0 && beat <= room.length)) return false;
  return room.grid <= 0 || SameBits(SnapBeat(beat, float(room.grid)), beat);
}

// Grid line n is the float n * grid, which SnapBeat keeps where it is.
float GridLine(double n, double grid) { return float(n * grid); }

// The first allowed place past `beat` (NaN when there is none). A grid
// line is looked for from one below the quotient, whose rounding may land
// either side of a line.
float PlaceAfter(const Room& room, float beat) {
  float next = std::nextafter(beat, INFINITY);
  if (room.grid > 0) {
    const double start = std::floor(double(beat) / room.grid) - 1;
    next = NAN;
    for (double n = start; n < start + 4; ++n) {
      if (GridLine(n, room.grid) > beat) {
        next = GridLine(n, room.grid);
        break;
      }
    }
  }
  return Allowed(room, next) ? next : NAN;
}

// The last allowed place before `beat` (NaN when there is none).
float PlaceBefore(const Room& room, float beat) {
  float previous = std::nextafter(beat, -INFINITY);
  if (room.grid > 0) {
    const double start = std::ceil(double(beat) / room.grid) + 1;
    previous = NAN;
    for (double n = start; n > start - 4; --n) {
      if (GridLine(n, room.grid) < beat) {
        previous = GridLine(n, room.grid);
        break;
      }
    }
  }
  return Allowed(room, previous) ? previous : NAN;
}

// The room's first and last allowed places: where no staying key bounds
// the room, the scene's start and its end or the last grid line inside it.
float FirstPlace(const Room& room) {
  if (room.after >= 0) return PlaceAfter(room, float(room.after));
  return Allowed(room, 0.0f) ? 0.0f : NAN;
}

float LastPlace(const Room& room) {
  if (room.before <= room.length) return PlaceBefore(room, float(room.before));
  return PlaceBefore(room, std::nextafter(float(room.length), INFINITY));
}

// Moves the run of keys first..last of a curve (none of the keys around it
// moves) towards the beats `wanted`: each snapped and brought into the room
// between the staying neighbours, then pushed apart where two landed on the
// same place, first forwards, then back from the room's end. When the room
// cannot hold them all, the run keeps its beats.
void PlaceRun(Curve& curve, int32_t first, int32_t last, const std::vector<float>& wanted, float length, float grid) {
  std::vector<CurveKey>& keys = curve.keys;
  const Room room = {first > 0 ? double(keys[size_t(first - 1)].time) : -INFINITY,
                     last + 1 < int32_t(keys.size()) ? double(keys[size_t(last + 1)].time) : INFINITY, length, grid};
  const float lowest = FirstPlace(room), highest = LastPlace(room);
  if (std::isnan(lowest) || std::isnan(highest) || lowest > highest) return;
  std::vector<float> beats;
  for (int32_t k = first; k <= last; ++k) {
    beats.push_back(std::clamp(SnapBeat(wanted[size_t(k - first)], grid), lowest, highest));
  }
  // A key pushed out of the room is NaN, and so is every key after it.
  for (size_t i = 1; i < beats.size(); ++i) {
    if (!(beats[i] > beats[i - 1])) beats[i] = std::isnan(beats[i - 1]) ? NAN : PlaceAfter(room, beats[i - 1]);
  }
  if (std::isnan(beats.back())) {
    beats.back() = highest;
    for (size_t i = beats.size() - 1; i-- > 0;) {
      if (!(beats[i] < beats[i + 1])) beats[i] = PlaceBefore(room, beats[i + 1]);
      if (std::isnan(beats[i])) return;
    }
  }
  for (int32_t k = first; k <= last; ++k) keys[size_t(k)].time = beats[size_t(k - first)] + 0.0f;  // never -0
}

// Moves the keys `indices` (increasing) of a curve towards `wanted`, run by
// run of neighbouring keys.
void PlaceKeys(Curve& curve, const std::vector<int32_t>& indices, const std::vector<float>& wanted, float length,
               float grid) {
  for (size_t i = 0; i < indices.size();) {
    size_t end = i + 1;
    while (end < indices.size() && indices[end] == indices[end - 1] + 1) ++end;
    const std::vector<float> run(wanted.begin() + long(i), wanted.begin() + long(end));
    PlaceRun(curve, indices[i], indices[end - 1], run, length, grid);
    i = end;
  }
}

CurveKey* KeyOf(TimelineEdit& edit, const KeyRef& at) {
  Curve* curve = CurveOf(edit, at);
  if (!curve || at.key < 0 || at.key >= int32_t(curve->keys.size())) return nullptr;
  return &curve->keys[size_t(at.key)];
}

}  // namespace

bool SameScene(const SceneSource& x, const SceneSource& y) {
  if (!SameBits(x.start, y.start) || !SameBits(x.end, y.end) || x.passList != y.passList) return false;
  if (x.tracks.size() != y.tracks.size()) return false;
  for (size_t t = 0; t < x.tracks.size(); ++t) {
    const TrackSource &s = x.tracks[t], &u = y.tracks[t];
    if (s.name != u.name || s.components.size() != u.components.size()) return false;
    for (size_t c = 0; c < s.components.size(); ++c) {
      const std::vector<CurveKey> &p = s.components[c].keys, &q = u.components[c].keys;
      if (p.size() != q.size()) return false;
      for (size_t k = 0; k < p.size(); ++k) {
        if (!SameBits(p[k].time, q[k].time) || !SameBits(p[k].value, q[k].value) || !SameBits(p[k].m0, q[k].m0) ||
            !SameBits(p[k].m1, q[k].m1)) {
          return false;
        }
      }
    }
  }
  return true;
}

std::vector<SceneSource> ScenesOf(const Timeline& timeline) {
  std::vector<SceneSource> scenes;
  for (int32_t m = 0; m < timeline.sceneCount; ++m) {
    SceneSource scene = {SceneStart(timeline, m), SceneEnd(timeline, m), timeline.scenePassLists[m], {}};
    for (int32_t i = 0; i < SceneTrackCount(timeline, m); ++i) {
      const int32_t* record = SceneTrack(timeline, m, i);
      TrackSource track = {timeline.names[TrackUniform(record)], {}};
      for (int32_t c = 0; c < TrackComponentCount(record) && c < 4; ++c) {
        const KeyCurveRef ref = TrackCurve(record, c);
        const float* key = timeline.keyPool + ref.offset + 1;
        Curve curve;
        for (int32_t k = 0; 4 * k + 4 <= ref.count; ++k, key += 4) {
          curve.keys.push_back({key[0], key[1], key[2], key[3]});
        }
        track.components.push_back(curve);
      }
      scene.tracks.push_back(track);
    }
    scenes.push_back(scene);
  }
  return scenes;
}

// ---- History ----

bool Repack(TimelineEdit& edit, std::string& error) {
  if (!edit.production) {
    error = "no production to pack the timeline against";
    return false;
  }
  error.clear();
  PackedTimeline packed = PackTimeline(edit.scenes, *edit.production, error);
  if (!error.empty()) return false;
  edit.packed = std::move(packed);
  edit.view = ViewOf(edit.packed, edit.production->stringPointers.data());
  return true;
}

void StartEdit(TimelineEdit& edit, const Timeline& timeline, const Production& production) {
  edit.production = &production;
  ReplaceEdited(edit, timeline);
}

void ReplaceEdited(TimelineEdit& edit, const Timeline& timeline) {
  edit.scenes = ScenesOf(timeline);
  edit.saved = edit.scenes;
  edit.undo.clear();
  edit.redo.clear();
  edit.changing = false;
  edit.before.clear();
  // A timeline that plays was packed by the same packer, so it packs again;
  // should it not, the view stays the timeline given, which plays on.
  std::string error;
  if (!Repack(edit, error)) {
    edit.packed = {};
    edit.view = timeline;
  }
}

bool IsDirty(const TimelineEdit& edit) { return !SameScenes(edit.scenes, edit.saved); }

void MarkSaved(TimelineEdit& edit) { edit.saved = edit.scenes; }

// A second BeginChange while one is open continues it: the state to undo to
// stays the one before the first.
void BeginChange(TimelineEdit& edit) {
  if (edit.changing) return;
  edit.changing = true;
  edit.before = edit.scenes;
}

bool EndChange(TimelineEdit& edit, std::string& error) {
  error.clear();
  const bool wasChanging = edit.changing;
  edit.changing = false;
  if (wasChanging && SameScenes(edit.scenes, edit.before)) {
    edit.before.clear();
    // A drag that came back to where it started may have packed a moved
    // state on the way: pack what is.
    return Repack(edit, error);
  }
  if (!Repack(edit, error)) {
    if (wasChanging) {
      edit.scenes = std::move(edit.before);
      edit.before.clear();
      std::string ignored;
      Repack(edit, ignored);
    }
    return false;
  }
  if (wasChanging) {
    edit.undo.push_back(std::move(edit.before));
    edit.before.clear();
    edit.redo.clear();
  }
  return true;
}

void RestoreChangeStart(TimelineEdit& edit) {
  if (edit.changing) edit.scenes = edit.before;
}

namespace {

// One step through the history: the scenes now go on `back`, those on top
// of `from` become the scenes. Every state of the history packed when it
// was made.
bool StepHistory(TimelineEdit& edit, std::vector<std::vector<SceneSource>>& from,
                 std::vector<std::vector<SceneSource>>& back) {
  if (edit.changing || from.empty()) return false;
  back.push_back(std::move(edit.scenes));
  edit.scenes = std::move(from.back());
  from.pop_back();
  std::string error;
  Repack(edit, error);
  return true;
}

}  // namespace

// Undo and redo wait while a change is open: the drag in progress ends first.
bool Undo(TimelineEdit& edit) { return StepHistory(edit, edit.undo, edit.redo); }
bool Redo(TimelineEdit& edit) { return StepHistory(edit, edit.redo, edit.undo); }

// ---- Edits ----

Curve* CurveOf(TimelineEdit& edit, const KeyRef& at) {
  return const_cast<Curve*>(CurveOf(static_cast<const TimelineEdit&>(edit), at));
}

const Curve* CurveOf(const TimelineEdit& edit, const KeyRef& at) {
  if (at.scene < 0 || at.scene >= int32_t(edit.scenes.size())) return nullptr;
  const SceneSource& scene = edit.scenes[size_t(at.scene)];
  if (at.track < 0 || at.track >= int32_t(scene.tracks.size())) return nullptr;
  const TrackSource& track = scene.tracks[size_t(at.track)];
  if (at.component < 0 || at.component >= int32_t(track.components.size())) return nullptr;
  return &track.components[size_t(at.component)];
}

float SceneLength(const TimelineEdit& edit, int32_t scene) {
  if (scene < 0 || scene >= int32_t(edit.scenes.size())) return 0;
  return edit.scenes[size_t(scene)].end - edit.scenes[size_t(scene)].start;
}

int32_t InsertKey(TimelineEdit& edit, KeyRef at, float beat) {
  Curve* curve = CurveOf(edit, at);
  if (!curve || std::isnan(beat)) return -1;
  std::vector<CurveKey>& keys = curve->keys;
  beat = std::clamp(beat, 0.0f, SceneLength(edit, at.scene)) + 0.0f;  // never -0
  const auto place = std::lower_bound(keys.begin(), keys.end(), beat,
                                      [](const CurveKey& key, float b) { return key.time < b; });
  const int32_t index = int32_t(place - keys.begin());
  if (place != keys.end() && place->time == beat) return index;

  const float value = CurveValue(*curve, beat);
  CurveKey key = {beat, value, 0, 0};  // before the first key or after the last: flat, as the curve is there
  if (index == int32_t(keys.size())) {
    keys.back().m0 = 0;
    keys.back().m1 = 0;
  } else if (index > 0) {
    CurveKey& from = keys[size_t(index - 1)];
    const CurveKey& to = keys[size_t(index)];
    if (IsStep(from)) {
      key = {beat, from.value, StepMarker, 0};
    } else {
      // The cubic y0 + m0 u + a u^2 + c u^3 of EvaluateCurve, split at u:
      // each half keeps the slope it has there, scaled to its own length.
      const double u = (double(beat) - from.time) / (double(to.time) - from.time);
      const double d = double(to.value) - from.value, m0 = from.m0, m1 = from.m1;
      const double a = 3 * d - 2 * m0 - m1, c = m0 + m1 - 2 * d;
      const double slope = m0 + 2 * a * u + 3 * c * u * u;
      from.m0 = KeyNumber(m0 * u);
      from.m1 = KeyNumber(slope * u);
      key.m0 = KeyNumber(slope * (1 - u));
      key.m1 = KeyNumber(m1 * (1 - u));
    }
  }
  keys.insert(keys.begin() + index, key);
  ZeroUnread(*curve);
  return index;
}

int32_t SetValueAt(TimelineEdit& edit, KeyRef curve, float beat, float value) {
  const int32_t index = InsertKey(edit, curve, beat);
  if (index >= 0 && !std::isnan(value)) CurveOf(edit, curve)->keys[size_t(index)].value = KeyNumber(value);
  return index;
}

void DeleteKeys(TimelineEdit& edit, const std::vector<KeyRef>& keys) {
  for (const CurveKeys& group : GroupByCurve(edit, keys)) {
    std::vector<CurveKey>& curveKeys = group.curve->keys;
    // Deleting every key leaves the first: a constant of the value the curve
    // started with.
    const bool all = group.indices.size() == curveKeys.size();
    for (size_t i = group.indices.size(); i-- > (all ? 1 : 0);) {
      curveKeys.erase(curveKeys.begin() + group.indices[i]);
    }
    ZeroUnread(*group.curve);
  }
}

void MoveKeys(TimelineEdit& edit, const std::vector<KeyRef>& keys, float beats, float value, float grid) {
  if (std::isnan(beats)) beats = 0;
  if (!(grid > 0) || !std::isfinite(grid)) grid = 0;
  for (const CurveKeys& group : GroupByCurve(edit, keys)) {
    std::vector<float> wanted;
    for (int32_t k : group.indices) {
      CurveKey& key = group.curve->keys[size_t(k)];
      wanted.push_back(key.time + beats);
      if (!std::isnan(value)) key.value = KeyNumber(double(key.value) + value);
    }
    PlaceKeys(*group.curve, group.indices, wanted, SceneLength(edit, group.scene), grid);
  }
}

void SetKeyBeat(TimelineEdit& edit, const KeyRef& key, float beat) {
  Curve* curve = CurveOf(edit, key);
  if (!KeyOf(edit, key) || std::isnan(beat)) return;
  PlaceKeys(*curve, {key.key}, {beat}, SceneLength(edit, key.scene), 0);
}

void SetKeyValue(TimelineEdit& edit, const KeyRef& key, float value) {
  CurveKey* found = KeyOf(edit, key);
  if (found && !std::isnan(value)) found->value = KeyNumber(value);
}

void SetTangents(TimelineEdit& edit, const KeyRef& key, float m0, float m1) {
  const Curve* curve = CurveOf(edit, key);
  CurveKey* found = KeyOf(edit, key);
  if (!found || key.key + 1 == int32_t(curve->keys.size()) || std::isnan(m0) || std::isnan(m1)) return;
  found->m0 = KeyNumber(m0);
  found->m1 = KeyNumber(m1);
}

void ToggleStep(TimelineEdit& edit, const std::vector<KeyRef>& keys) {
  std::vector<KeyRef> starts;  // the keys that start a segment
  bool allSteps = true;
  for (const KeyRef& key : keys) {
    const Curve* curve = CurveOf(edit, key);
    if (!KeyOf(edit, key) || key.key + 1 >= int32_t(curve->keys.size())) continue;
    starts.push_back(key);
    allSteps = allSteps && IsStep(curve->keys[size_t(key.key)]);
  }
  for (const KeyRef& at : starts) {
    std::vector<CurveKey>& curveKeys = CurveOf(edit, at)->keys;
    CurveKey& key = curveKeys[size_t(at.key)];
    if (allSteps) {
      const float rise = KeyNumber(double(curveKeys[size_t(at.key + 1)].value) - key.value);
      key.m0 = rise;
      key.m1 = rise;
    } else {
      key.m0 = StepMarker;
      key.m1 = 0;
    }
  }
}

// The packed form of one curve, as EvaluateCurve reads it from the pool:
// the first key one float after the offset.
float CurveValue(const Curve& curve, float beat) {
  if (curve.keys.empty()) return 0;
  std::vector<float> floats = {0};
  for (const CurveKey& key : curve.keys) floats.insert(floats.end(), {key.time, key.value, key.m0, key.m1});
  return EvaluateCurve(floats.data(), 0, int32_t(4 * curve.keys.size()), beat);
}

float SnapBeat(float beat, float grid) {
  if (!(grid > 0) || !std::isfinite(grid)) return beat;
  return float(std::round(double(beat) / grid) * grid) + 0.0f;  // -0.3 snaps to 0, not -0
}
