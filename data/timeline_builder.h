// Authoring the timeline: scenes, tracks and keys written the way a person
// reads them, and the packer that turns them into the compiled-in record
// layout (see timeline.h). Used at build time by tools/pack_timeline and by
// tests; the demo itself only ever sees the packed tables.
//
// A curve is a list of keys. Each key carries the tangents of the segment that
// starts at it; the short forms below fill them in from the kind of segment:
//
//   Constant(1.0)                                 one key: the value holds
//   Keys(0, 5).Linear(8, 10).Eased(16, 0)          straight, then smoothstep-shaped
//   Keys(0, 1).EaseIn(16, 0.25f)                   starts flat, arrives at full speed
//   Keys(0, 0).Hold(4, 1).Linear(8, 2)             step: 0 holds until beat 4
//   Keys(0, 0).Hermite(2, 1, 0.5f, 0)              explicit tangents m0, m1
//   Pulses({0, 1.5f, 4}, 0.25f)                    beat-locked flashes (below)
//   Keys(0, 0).Bob(16, 1, 0, 0.5f)                 eased up and down, 1 beat each way
//
// A pulse is the flash of a hit: at the hit the value jumps to its peak
// (PulsePeak unless given) and falls back to its rest value over `length`
// beats along peak - (peak - rest) (u + u^2 - u^3), the Hermite segment with
// m0 = rest - peak and m1 = 0, which leaves steeply and lands flat; then a
// step segment holds the rest value until the next key. At a hit's exact beat
// the step before it still holds (a key's own time ends the segment before
// it), so the peak shows from just after the hit.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "timeline/timeline.h"

struct Production;

constexpr float PulsePeak = 1.02538f;

struct CurveKey {
  float time;   // beats from the scene's start
  float value;
  float m0;     // tangents of the segment that starts here, scaled to it
  float m1;
};

struct Curve {
  std::vector<CurveKey> keys;
};

// Builds a curve segment by segment; every segment ends at a new key.
struct Keys {
  Keys(float time, float value);
  Keys& Linear(float time, float value);   // m0 = m1 = value difference
  Keys& Eased(float time, float value);    // m0 = m1 = 0: eases out and in
  Keys& EaseIn(float time, float value);   // m0 = 0, m1 = 2 x difference: quadratic from rest
  Keys& EaseOut(float time, float value);  // m0 = 2 x difference, m1 = 0: quadratic to rest
  Keys& Hold(float time, float value);     // step: the previous value holds until time
  Keys& Stay(float time);                  // the current value holds until time
  Keys& Hermite(float time, float value, float m0, float m1);
  // The falling half of a pulse: m0 = value difference, m1 = 0.
  Keys& Decay(float time, float value);
  // Holds the current value until `hit`, jumps to `peak` and decays to `rest`
  // over `length` beats; the curve then stands on the decay's last key.
  Keys& Pulse(float hit, float length, float peak = PulsePeak, float rest = 0);
  Keys& Pulses(const std::vector<float>& hits, float length, float peak = PulsePeak, float rest = 0);
  // Alternates between `low` and `high`, eased both ways, one half period per
  // segment, heading first for whichever of the two the current value is not,
  // until a key reaches `until` (the last one may lie past it).
  Keys& Bob(float until, float halfPeriod, float low, float high);
  operator Curve() const { return curve; }
  Curve curve;
};

Curve Constant(float value);
// A curve that starts with the pulse at hits[0] (its peak before it).
Keys Pulses(const std::vector<float>& hits, float length, float peak = PulsePeak, float rest = 0);

struct TrackSource {
  std::string name;                // a uniform name of the production's strings
  std::vector<Curve> components;   // one curve per component, 1 to 4
};

TrackSource Track(const char* name, std::initializer_list<Curve> components);

struct SceneSource {
  float start, end;   // global beats
  int32_t passList;   // the start of one of the production's pass lists
  std::vector<TrackSource> tracks;
};

const std::vector<SceneSource>& ProductionScenes();

// Every number of a key (its beat, value and tangents) lies within +-1e18:
// a Hermite segment's terms then stay below 20 times that, far inside the
// float range, and so does a value's square in a shader.
constexpr float LargestKeyNumber = 1e18f;

struct PackedTimeline {
  std::vector<float> sceneBeats;
  std::vector<int32_t> scenePassLists;
  std::vector<int32_t> sceneTracks;
  std::vector<int32_t> trackWords;
  std::vector<float> keyPool;
};

// Packs the scenes, or fills `error` with the first problem found and returns
// an empty timeline. The pool starts with the pass constants' values. Floats
// that no evaluation reads are stored as 0 (the last key's tangents, a step
// key's m1), so two timelines whose curves give the same values everywhere
// pack to the same words.
PackedTimeline PackTimeline(const std::vector<SceneSource>& scenes, const Production& production, std::string& error);
// The packed tables seen as a Timeline with `names` (the production's
// stringPointers); valid while `packed` lives unchanged.
Timeline ViewOf(const PackedTimeline& packed, const char* const* names);
// The packed tables as C++ source defining ProductionTimeline; its first
// line names the timeline file they were read from, if any.
std::string PackedTimelineSource(const PackedTimeline& packed, const std::string& timelineFile = "");
