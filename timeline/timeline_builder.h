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
//   Keys(0, 0).Hold(4, 1).Linear(8, 2)             step: 0 holds until beat 4
//   Keys(0, 0).Hermite(2, 1, 0.5f, 0)              explicit tangents m0, m1
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct Key {
  float time;   // beats from the scene's start
  float value;
  float m0;     // tangents of the segment that starts here, scaled to it
  float m1;
};

struct Curve {
  std::vector<Key> keys;
};

// Builds a curve segment by segment; every segment ends at a new key.
struct Keys {
  Keys(float time, float value);
  Keys& Linear(float time, float value);   // m0 = m1 = value difference
  Keys& Eased(float time, float value);    // m0 = m1 = 0: eases out and in
  Keys& Hold(float time, float value);     // step: the previous value holds until time
  Keys& Hermite(float time, float value, float m0, float m1);
  operator Curve() const { return curve; }
  Curve curve;
};

Curve Constant(float value);

struct TrackSource {
  std::string name;                // a uniform name of the string table
  std::vector<Curve> components;   // one curve per component, 1 to 4
};

TrackSource Track(const char* name, std::initializer_list<Curve> components);

struct SceneSource {
  float start, end;   // global beats
  int32_t passList;   // PassListA, PassListB or PassListC
  std::vector<TrackSource> tracks;
};

const std::vector<SceneSource>& ProductionScenes();

struct PackedTimeline {
  std::vector<float> sceneBeats;
  std::vector<int32_t> scenePassLists;
  std::vector<int32_t> sceneTracks;
  std::vector<int32_t> trackWords;
  std::vector<float> keyPool;
};

// Packs the scenes, or fills `error` with the first problem found and returns
// an empty timeline. The pool starts with the pass constants' values.
PackedTimeline PackTimeline(const std::vector<SceneSource>& scenes, std::string& error);
// The packed tables as C++ source defining ProductionTimeline.
std::string PackedTimelineSource(const PackedTimeline& packed);
