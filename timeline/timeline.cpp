#include "timeline/timeline.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "timeline/camera.h"

float SceneStart(const Timeline& timeline, int32_t scene) { return timeline.sceneBeats[2 * scene]; }
float SceneEnd(const Timeline& timeline, int32_t scene) { return timeline.sceneBeats[2 * scene + 1]; }

float TimelineEnd(const Timeline& timeline) { return SceneEnd(timeline, timeline.sceneCount - 1); }

// The scenes are contiguous and their ends increase, so the scene is the
// first whose end lies past the beat: a binary search over the ends.
SceneAt FindScene(const Timeline& timeline, float beats) {
  int32_t first = 0, count = timeline.sceneCount;
  while (count > 0) {
    const int32_t half = count / 2;
    if (beats < SceneEnd(timeline, first + half)) {
      count = half;
    } else {
      first += half + 1;
      count -= half + 1;
    }
  }
  if (first == timeline.sceneCount) return {-1, 0.0f};
  return {first, beats - SceneStart(timeline, first)};
}

float EvaluateCurve(const float* keyPool, int32_t offset, int32_t count, float beat) {
  const float* keys = keyPool + offset + 1;  // the first key sits one float after the offset
  if (count == 4 || beat <= keys[0]) return keys[1];

  // The segment ends at the first key at or after the beat, never past the last key.
  int32_t j = 1;
  while (4 * j < count - 4 && beat > keys[4 * j]) ++j;
  const float* from = keys + 4 * (j - 1);
  const float* to = keys + 4 * j;
  const float t0 = from[0], y0 = from[1], m0 = from[2], m1 = from[3];
  const float t1 = to[0], y1 = to[1];
  // A step holds its value up to the next key's beat; past the last key
  // the curve has that key's value, as every curve does.
  if (m0 == StepMarker) return beat > t1 ? y1 : y0;

  // Cubic Hermite in this exact nesting, in 32-bit floats.
  const float u = (std::min(t1, beat) - t0) / (t1 - t0);
  const float d = y1 - y0;
  const float a = d + d + d - m0 - m0 - m1;
  const float b = (m1 + m0 - d - d) * u;
  return y0 + (((a + b) * u + m0) * u);
}

bool CurveHoldsOneValue(const float* keyPool, int32_t offset, int32_t count, float length, float& value) {
  const float* keys = keyPool + offset + 1;
  value = keys[1];
  const auto same = [&value](float x) { return std::memcmp(&x, &value, sizeof x) == 0; };
  const int32_t keyCount = count / 4;
  for (int32_t j = 1; j < keyCount; ++j) {
    const float* from = keys + 4 * (j - 1);
    const float* to = keys + 4 * j;
    // A segment shows only at beats after its first key.
    if (!(from[0] < length)) break;
    if (!same(from[1])) return false;
    const bool last = j == keyCount - 1;
    if (from[2] == StepMarker) {
      // Its end's value shows past it only from the last key on; a later
      // segment starts with it, and is looked at itself.
      if (last && to[0] < length && !same(to[1])) return false;
      continue;
    }
    const bool flat = same(to[1]) && from[2] == 0 && from[3] == 0 && to[0] > from[0] && std::isfinite(value) &&
                      !(value == 0 && std::signbit(value));
    if (!flat) return false;
  }
  return true;
}

void EvaluateTracks(const Timeline& timeline, int32_t scene, float localBeat, TrackState& state) {
  const int32_t count = SceneTrackCount(timeline, scene);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* track = SceneTrack(timeline, scene, i);
    const int32_t components = TrackComponentCount(track);
    for (int32_t c = 0; c < components && c < 4; ++c) {
      const KeyCurveRef curve = TrackCurve(track, c);
      state.TrackValues[i][c] = EvaluateCurve(timeline.keyPool, curve.offset, curve.count, localBeat);
    }
    const char* name = timeline.names[TrackUniform(track)];
    if (strcasecmp(name, "uOrigin") == 0) ApplyOrigin(state.ViewMatrix, state.TrackValues[i]);
    if (strcasecmp(name, "uAngles") == 0) ApplyAngles(state.ViewMatrix, state.TrackValues[i]);
  }
}
