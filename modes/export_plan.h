// Which frames an export renders. Frame k of an export at `fps` shows second
// k / fps exactly, whatever the range or the part of it a run takes, so that
// the parts of one export, rendered anywhere, fit together frame for frame.
#pragma once
#include <cstdint>

struct FrameRange {
  int64_t first = 0;
  int64_t end = 0;  // one past the last
  int64_t Count() const { return end > first ? end - first : 0; }
};

// The second and the beat that frame k shows, as the engine receives them,
// at the production's tempo.
float FrameSeconds(int64_t k, int fps);
float FrameBeat(int64_t k, int fps, float beatsPerSecond);

// The frames whose beat lies in [fromBeat, toBeat); `toBeat` no later than
// the timeline's end.
FrameRange SelectFrames(int fps, float beatsPerSecond, double fromBeat, double toBeat);

// Part `index` (1 to `count`) of `count` contiguous parts of `all` whose
// sizes differ by at most one frame, the larger ones first.
FrameRange ShardOf(FrameRange all, int index, int count);
