#include "modes/export_plan.h"

#include <algorithm>
#include <cmath>

#include "data/production.h"

namespace {

// The first frame whose beat is not below `beat`. Beats grow with k, so a
// first guess from the arithmetic is corrected by stepping while the
// rounding to floats says otherwise.
int64_t FirstFrameFrom(double beat, int fps) {
  int64_t k = std::max<int64_t>(0, int64_t(std::floor(beat / BeatsPerSecond * fps)) - 2);
  while (double(FrameBeat(k, fps)) < beat) ++k;
  while (k > 0 && double(FrameBeat(k - 1, fps)) >= beat) --k;
  return k;
}

}  // namespace

float FrameSeconds(int64_t k, int fps) { return float(double(k) / double(fps)); }

float FrameBeat(int64_t k, int fps) { return FrameSeconds(k, fps) * BeatsPerSecond; }

FrameRange SelectFrames(int fps, double fromBeat, double toBeat) {
  return {FirstFrameFrom(fromBeat, fps), FirstFrameFrom(toBeat, fps)};
}

FrameRange ShardOf(FrameRange all, int index, int count) {
  const int64_t size = all.Count() / count;
  const int64_t larger = all.Count() % count;  // the first `larger` parts hold one frame more
  const int64_t before = int64_t(index - 1);
  const int64_t first = all.first + before * size + std::min(before, larger);
  return {first, first + size + (before < larger ? 1 : 0)};
}
