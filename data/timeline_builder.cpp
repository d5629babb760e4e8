/*
 * Builds curves key by key, checks authored scenes, packs them into flat tables and prints those
 * tables as C++ source. Each Keys method writes the tangents of the segment that starts at the
 * current last key, then appends the new key with zero tangents, so the call that ends a segment
 * decides its shape. PackTimeline checks every scene with CheckScene before packing any of them.
 * It then seeds the key pool with the pass constants' values and shares identical curves through
 * PoolCurve. ViewOf wraps the vectors without owning them, and PackedTimelineSource prints them in
 * the order of the Timeline initializer.
 */
#include "data/timeline_builder.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "data/production.h"
#include "timeline/timeline.h"

// The first key's tangents stay 0 until a later call adds the next key and fills them in.
Keys::Keys(float time, float value) { curve.keys.push_back({time, value, 0, 0}); }

// The tangents go onto the key that starts this segment. `from` must be written before push_back,
// because growing the vector may reallocate and leave that reference dangling.
Keys& Keys::Hermite(float time, float value, float m0, float m1) {
  CurveKey& from = curve.keys.back();
  from.m0 = m0;
  from.m1 = m1;
  curve.keys.push_back({time, value, 0, 0});
  return *this;
}

// Tangents equal to the rise make the cubic Hermite segment a straight line. For example, going
// from 5 to 10 gives m0 = m1 = 5.
Keys& Keys::Linear(float time, float value) {
  const float rise = value - curve.keys.back().value;
  return Hermite(time, value, rise, rise);
}

Keys& Keys::Eased(float time, float value) { return Hermite(time, value, 0, 0); }

// With m0 = 0 and m1 = 2 x rise, the Hermite terms reduce to start + rise x u^2. For example,
// going from 1 to 0.25 gives m1 = -1.5, and at u = 0.5 the value is 0.8125.
Keys& Keys::EaseIn(float time, float value) {
  const float rise = value - curve.keys.back().value;
  return Hermite(time, value, 0, rise + rise);
}

Keys& Keys::EaseOut(float time, float value) {
  const float rise = value - curve.keys.back().value;
  return Hermite(time, value, rise + rise, 0);
}

// StepMarker in m0 marks the segment as a step. PoolCurve later stores a step key's m1 as 0.
Keys& Keys::Hold(float time, float value) { return Hermite(time, value, StepMarker, 0); }

Keys& Keys::Stay(float time) { return Hold(time, curve.keys.back().value); }

// Going from a peak of 1.02538 down to 0 gives m0 = -1.02538. The segment leaves steeply and lands
// flat.
Keys& Keys::Decay(float time, float value) {
  return Hermite(time, value, value - curve.keys.back().value, 0);
}

// Hold makes a step from the previous key up to the peak at `hit`, and Decay then ends the pulse
// at hit + length. The hit must therefore lie after the current last key, or CheckScene later
// refuses the curve for non-increasing times.
Keys& Keys::Pulse(float hit, float length, float peak, float rest) {
  return Hold(hit, peak).Decay(hit + length, rest);
}

Keys& Keys::Pulses(const std::vector<float>& hits, float length, float peak, float rest) {
  for (float hit : hits) Pulse(hit, length, peak, rest);
  return *this;
}

// The comparison with `high` is exact float equality. For example, Keys(0, 0).Bob(16, 1, 0, 0.5f)
// starts at 0, so it heads first for 0.5. It then adds eased keys at beats 1, 2, ... 16,
// alternating 0.5 and 0.
Keys& Keys::Bob(float until, float halfPeriod, float low, float high) {
  float target = curve.keys.back().value == high ? low : high;
  while (curve.keys.back().time < until) {
    Eased(curve.keys.back().time + halfPeriod, target);
    target = target == high ? low : high;
  }
  return *this;
}

Curve Constant(float value) { return Keys(0, value); }

// front() is called without a check, so `hits` must not be empty. The curve starts on the peak at
// hits[0] with no step before it; every later hit is added through Pulse.
Keys Pulses(const std::vector<float>& hits, float length, float peak, float rest) {
  Keys keys(hits.front(), peak);
  keys.Decay(hits.front() + length, rest);
  for (size_t i = 1; i < hits.size(); ++i) keys.Pulse(hits[i], length, peak, rest);
  return keys;
}

TrackSource Track(const char* name, std::initializer_list<Curve> components) {
  return {name, std::vector<Curve>(components)};
}

namespace {

std::string Where(size_t scene, const std::string& track) {
  return "scene " + std::to_string(scene) + ", track " + track + ": ";
}

// Returns "" when scene m is sound, otherwise the first problem found. Each start must equal the
// previous scene's end exactly (0 for the first scene), and each end must exceed its start. A
// track's name only has to be one of the production's uniform names; this check does not look at
// which programs declare it.
std::string CheckScene(const std::vector<SceneSource>& scenes, const Production& production, size_t m) {
  const SceneSource& scene = scenes[m];
  const float expectedStart = m == 0 ? 0.0f : scenes[m - 1].end;
  if (scene.start != expectedStart) return "scene " + std::to_string(m) + " does not start where the previous one ends";
  if (!(scene.end > scene.start)) return "scene " + std::to_string(m) + " is empty";
  if (!PassListName(production, scene.passList)) {
    return "scene " + std::to_string(m) + " names no pass list";
  }
  if (scene.tracks.size() > MaxSceneTracks) return "scene " + std::to_string(m) + " has more than 12 tracks";
  for (const TrackSource& track : scene.tracks) {
    if (UniformNameIndex(production, track.name) < 0) {
      return Where(m, track.name) + "no such uniform name in the production's strings";
    }
    if (track.components.empty() || track.components.size() > 4) return Where(m, track.name) + "needs 1 to 4 components";
    for (const Curve& curve : track.components) {
      if (curve.keys.empty()) return Where(m, track.name) + "a curve has no keys";
      for (size_t k = 1; k < curve.keys.size(); ++k) {
        if (!(curve.keys[k].time > curve.keys[k - 1].time)) return Where(m, track.name) + "key times must increase";
      }
      for (const CurveKey& key : curve.keys) {
        for (float number : {key.time, key.value, key.m0, key.m1}) {
          // The negated test also refuses NaN. StepMarker is exempt from the range because it
          // marks a step rather than holding a number.
          if (!(std::fabs(number) <= LargestKeyNumber) && number != StepMarker) {
            return Where(m, track.name) + "a key's number lies outside -1e18 to 1e18";
          }
        }
      }
    }
  }
  return "";
}

// Appends a curve to the pool unless the same keys are there already; returns
// its reference.
KeyCurveRef PoolCurve(const Curve& curve, std::vector<float>& pool,
                                      std::map<std::vector<float>, int32_t>& known) {
  // Each key takes four floats. The last key's tangents and a step key's m1 are stored as 0
  // because no evaluation reads them. As a result, curves that give the same values compare equal
  // in `known` and share one stretch of the pool.
  std::vector<float> floats;
  for (size_t k = 0; k < curve.keys.size(); ++k) {
    const CurveKey& key = curve.keys[k];
    const bool last = k + 1 == curve.keys.size(), step = key.m0 == StepMarker;
    floats.insert(floats.end(), {key.time, key.value, last ? 0.0f : key.m0, last || step ? 0.0f : key.m1});
  }
  const int32_t count = static_cast<int32_t>(floats.size());
  auto found = known.find(floats);
  if (found != known.end()) return {found->second, count};
  // The reference points one float before the curve's first float. For example, with the 6
  // pass-constant values already in the pool, the first curve's floats start at index 6 and its
  // offset is 5.
  const int32_t offset = static_cast<int32_t>(pool.size()) - 1;  // the first key sits one float after it
  pool.insert(pool.end(), floats.begin(), floats.end());
  known.emplace(floats, offset);
  return {offset, count};
}

void AppendFloats(std::string& out, const char* name, const std::vector<float>& values) {
  out += "static const float " + std::string(name) + "[] = {\n";
  char number[64];
  for (size_t i = 0; i < values.size(); ++i) {
    // %a prints the float in hexadecimal, exactly, so the generated source compiles back to the
    // same bits. The values go six to a line.
    std::snprintf(number, sizeof number, "%af,%s", static_cast<double>(values[i]), i % 6 == 5 ? "\n" : " ");
    out += number;
  }
  out += "};\n";
}

void AppendInts(std::string& out, const char* name, const std::vector<int32_t>& values, size_t perLine) {
  out += "static const int32_t " + std::string(name) + "[] = {\n";
  for (size_t i = 0; i < values.size(); ++i) {
    // When perLine is TrackWords, each track record gets a line of its own.
    out += std::to_string(values[i]) + (i % perLine == perLine - 1 ? ",\n" : ", ");
  }
  out += "};\n";
}

}  // namespace

// Every scene is checked before anything is packed, so a problem returns an empty timeline rather
// than a partial one. sceneBeats holds a start and end per scene. sceneTracks holds a pair per
// scene: its first word in trackWords and its track count.
PackedTimeline PackTimeline(const std::vector<SceneSource>& scenes, const Production& production, std::string& error) {
  PackedTimeline packed;
  for (size_t m = 0; m < scenes.size(); ++m) {
    error = CheckScene(scenes, production, m);
    if (!error.empty()) return {};
  }
  // The pool starts with the pass constants' values so that each PassConstant offset indexes the
  // pool directly.
  packed.keyPool.assign(PassConstantValues, PassConstantValues + PassConstantValueCount);
  std::map<std::vector<float>, int32_t> known;
  for (const SceneSource& scene : scenes) {
    packed.sceneBeats.insert(packed.sceneBeats.end(), {scene.start, scene.end});
    packed.scenePassLists.push_back(scene.passList);
    packed.sceneTracks.push_back(static_cast<int32_t>(packed.trackWords.size()));
    packed.sceneTracks.push_back(static_cast<int32_t>(scene.tracks.size()));
    for (const TrackSource& track : scene.tracks) {
      // Only the first components.size() entries are filled; the record reads only that many.
      KeyCurveRef curves[4];
      for (size_t c = 0; c < track.components.size(); ++c) {
        curves[c] = PoolCurve(track.components[c], packed.keyPool, known);
      }
      int32_t record[TrackWords];
      WriteTrackRecord(record, UniformNameIndex(production, track.name), static_cast<int32_t>(track.components.size()),
                       curves);
      packed.trackWords.insert(packed.trackWords.end(), record, record + TrackWords);
    }
  }
  return packed;
}

// The view points into the vectors' storage. Any change that reallocates them leaves the view
// dangling.
Timeline ViewOf(const PackedTimeline& packed, const char* const* names) {
  return {int32_t(packed.scenePassLists.size()), packed.sceneBeats.data(), packed.scenePassLists.data(),
          packed.sceneTracks.data(), packed.trackWords.data(), packed.keyPool.data(), names,
          int32_t(packed.trackWords.size()),       int32_t(packed.keyPool.size())};
}

// With no timeline file named, the header points the reader at data/timeline_source.cpp as the
// file to edit instead.
std::string PackedTimelineSource(const PackedTimeline& packed, const std::string& timelineFile) {
  std::string out = "// Generated by tools/pack_timeline from " +
                    (timelineFile.empty() ? std::string("data/timeline_source.cpp") : timelineFile) +
                    ": edit that file.\n"
                    "#include \"data/string_table.h\"\n"
                    "#include \"timeline/timeline.h\"\n\n";
  AppendFloats(out, "SceneBeats", packed.sceneBeats);
  AppendInts(out, "ScenePassLists", packed.scenePassLists, 10);
  AppendInts(out, "SceneTracks", packed.sceneTracks, 10);
  AppendInts(out, "TrackRecords", packed.trackWords, TrackWords);
  AppendFloats(out, "KeyPool", packed.keyPool);
  out += "\nconst Timeline ProductionTimeline = {" + std::to_string(packed.scenePassLists.size()) +
         ", SceneBeats, ScenePassLists, SceneTracks, TrackRecords, KeyPool, StringTable,\n                                   " +
         std::to_string(packed.trackWords.size()) + ", " + std::to_string(packed.keyPool.size()) + "};\n";
  return out;
}
