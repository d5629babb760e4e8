// Scene lookup and track evaluation over the packed timeline tables.
//
// A timeline is 20 scenes on a beat axis; each scene names a pass list and a
// run of UniformTrack records (ten 32-bit words: name index, component count,
// then four KeyCurve references of offset and float count). Key k of a curve
// is the four floats KeyPool[offset + 1 + 4k ..]: time, value, m0, m1, where
// m0 == FLT_MAX marks a step segment.
//
// Per frame the caller does FindScene(beats), then EvaluateTracks(scene, local
// beat), which fills one four-float slot per track and moves the camera when
// a track is named "uOrigin" or "uAngles". Nothing here touches OpenGL.
#pragma once
#include <cstdint>

constexpr int TrackWords = 10;
constexpr int MaxSceneTracks = 12;
constexpr float StepMarker = 3.40282347e38f;  // FLT_MAX

// A read-only view of the packed tables; the production's lives in the
// generated timeline tables, tests build their own.
struct Timeline {
  int32_t sceneCount;
  const float* sceneBeats;      // start, end per scene
  const int32_t* scenePassLists;
  const int32_t* sceneTracks;   // word offset of the first record, track count
  const int32_t* trackWords;
  const float* keyPool;
  // The names the records' first words index (the string table): a track
  // named "uOrigin" or "uAngles" moves the camera.
  const char* const* names;
  int32_t trackWordCount;  // of trackWords
  int32_t keyPoolSize;     // of keyPool
};

extern const Timeline ProductionTimeline;

struct SceneAt {
  int32_t scene;  // -1 once the timeline is over
  float localBeat;
};

// What track evaluation writes: one slot per track of the current scene, and
// the view matrix the camera tracks rebuild. Slots and matrix keep whatever
// earlier frames left in the parts a scene does not write.
struct TrackState {
  float TrackValues[MaxSceneTracks][4];
  float ViewMatrix[16];
};

SceneAt FindScene(const Timeline& timeline, float beats);
float EvaluateCurve(const float* keyPool, int32_t offset, int32_t count, float beat);
// Whether EvaluateCurve gives one value, bit for bit, at every beat from 0 to
// `length` (a scene's local beats), and which: a single key; or keys of one
// value whose segments reached before `length` are steps, or Hermite
// segments with zero tangents (whose arithmetic adds +0 to the value, which
// gives it back unless it is -0). Any other curve is taken to move.
bool CurveHoldsOneValue(const float* keyPool, int32_t offset, int32_t count, float length, float& value);
void EvaluateTracks(const Timeline& timeline, int32_t scene, float localBeat, TrackState& state);

// The record of track i of a scene, and the scene's start and end. Inline,
// as the timeline file's reader and writer, which the build's packer links
// without the engine, read the records too.
inline const int32_t* SceneTrack(const Timeline& timeline, int32_t scene, int32_t track) {
  return timeline.trackWords + timeline.sceneTracks[2 * scene] + TrackWords * track;
}
inline int32_t SceneTrackCount(const Timeline& timeline, int32_t scene) { return timeline.sceneTracks[2 * scene + 1]; }
float SceneStart(const Timeline& timeline, int32_t scene);
float SceneEnd(const Timeline& timeline, int32_t scene);
// Where the timeline ends: the last scene's end, the first beat that shows
// nothing.
float TimelineEnd(const Timeline& timeline);

// A track's record, as SceneTrack gives it: the index of its uniform's name,
// its component count, and each component's curve in the key pool. Only
// these read and write the record's words.
struct KeyCurveRef {
  int32_t offset;  // the first key sits one float after it
  int32_t count;   // floats, four a key
};
inline int32_t TrackUniform(const int32_t* track) { return track[0]; }
inline int32_t TrackComponentCount(const int32_t* track) { return track[1]; }
inline KeyCurveRef TrackCurve(const int32_t* track, int32_t component) {
  return {track[2 + 2 * component], track[3 + 2 * component]};
}
// Fills a record of TrackWords words, the unused curves 0.
inline void WriteTrackRecord(int32_t* record, int32_t uniform, int32_t components, const KeyCurveRef* curves) {
  for (int32_t w = 0; w < TrackWords; ++w) record[w] = 0;
  record[0] = uniform;
  record[1] = components;
  for (int32_t c = 0; c < components; ++c) {
    record[2 + 2 * c] = curves[c].offset;
    record[3 + 2 * c] = curves[c].count;
  }
}
