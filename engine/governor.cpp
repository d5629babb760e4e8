#include "engine/governor.h"

#include <algorithm>
#include <cmath>

const float ResolutionScales[ResolutionLevelCount] = {1.0f, 0.85f, 0.72f, 0.61f, 0.52f, 0.44f,
                                                      0.37f, 0.32f, 0.27f, 0.23f, 0.19f, 0.15f};

namespace {

// What a frame at `level` would cost, from one at `from`: its pixels'
// share. Each pass has a cost of its own too, so the prediction flatters
// the small levels; the governor steps again when it must.
double PredictedMs(double frameMs, int from, int level) {
  const double ratio = double(ResolutionScales[level]) / double(ResolutionScales[from]);
  return frameMs * ratio * ratio;
}

}  // namespace

int ScaledSide(int side, double scale) { return std::max(1, int(std::lround(side * scale))); }

int LevelSide(int side, int level) { return ScaledSide(side, double(ResolutionScales[level])); }

int LevelNoSmallerThan(double scale) {
  int level = 0;
  while (level + 1 < ResolutionLevelCount && double(ResolutionScales[level + 1]) >= scale) ++level;
  return level;
}

Governor StartGovernor(double framesPerSecond) {
  Governor governor;
  governor.frameBudgetMs = framesPerSecond > 0 ? 1000.0 / framesPerSecond : 0;
  return governor;
}

int GovernFrame(Governor& governor, double frameMs) {
  if (governor.frameBudgetMs <= 0) return governor.level;
  const double budget = governor.frameBudgetMs;
  const int level = governor.level;
  if (frameMs > budget * LateShare) {
    governor.fastFrames = 0;
    ++governor.lateFrames;
    const bool veryLate = frameMs > 2 * budget;
    if (level + 1 < ResolutionLevelCount && (veryLate || governor.lateFrames >= LateFramesToStepDown)) {
      // One level, or as far as it takes when the frame was far too slow.
      int next = level + 1;
      while (veryLate && next + 1 < ResolutionLevelCount && PredictedMs(frameMs, level, next) > budget) ++next;
      governor.level = next;
      governor.lateFrames = 0;
    }
    return governor.level;
  }
  governor.lateFrames = 0;
  const bool roomAbove = level > 0 && PredictedMs(frameMs, level, level - 1) < budget * StepUpShare;
  governor.fastFrames = roomAbove ? governor.fastFrames + 1 : 0;
  if (governor.fastFrames >= FastFramesToStepUp) {
    governor.level = level - 1;
    governor.fastFrames = 0;
  }
  return governor.level;
}
