#include "modes/export_plan.h"

#include <algorithm>
#include <cmath>


namespace {

// The first frame whose beat is not below `beat`. Beats grow with k, so a
// first guess from the arithmetic is corrected by stepping while the
// rounding to floats says otherwise.
int64_t FirstFrameFrom(double beat, int fps, float beatsPerSecond) {
  int64_t k = std::max<int64_t>(0, int64_t(std::floor(beat / beatsPerSecond * fps)) - 2);
  while (double(FrameBeat(k, fps, beatsPerSecond)) < beat) ++k;
  while (k > 0 && double(FrameBeat(k - 1, fps, beatsPerSecond)) >= beat) --k;
  return k;
}

}  // namespace

float FrameSeconds(int64_t k, int fps) { return float(double(k) / double(fps)); }

float FrameBeat(int64_t k, int fps, float beatsPerSecond) { return FrameSeconds(k, fps) * beatsPerSecond; }

FrameRange SelectFrames(int fps, float beatsPerSecond, double fromBeat, double toBeat) {
  return {FirstFrameFrom(fromBeat, fps, beatsPerSecond), FirstFrameFrom(toBeat, fps, beatsPerSecond)};
}

FrameRange ShardOf(FrameRange all, int index, int count) {
  const int64_t size = all.Count() / count;
  const int64_t larger = all.Count() % count;  // the first `larger` parts hold one frame more
  const int64_t before = int64_t(index - 1);
  const int64_t first = all.first + before * size + std::min(before, larger);
  return {first, first + size + (before < larger ? 1 : 0)};
}
