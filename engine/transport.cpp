#include "engine/transport.h"

#include <algorithm>
#include <cmath>


namespace {

constexpr double LastBeatMargin = 1.0 / 1024;
// Within this many beats of a scene's start, "previous scene" goes one
// further back.
constexpr double PreviousSceneGrace = 1.0;

double Clamped(const Transport& transport, double beat) { return std::clamp(beat, 0.0, LastBeat(transport)); }

// Where playing from the anchor has got to, before wrapping or stopping.
double PlayedBeat(const Transport& transport, double nowMs) {
  if (!transport.playing) return transport.anchorBeat;
  return transport.anchorBeat + (nowMs - transport.anchorMs) * 0.001 * transport.beatsPerSecond * transport.speed;
}

void Anchor(Transport& transport, double beat, double nowMs) {
  transport.anchorBeat = beat;
  transport.anchorMs = nowMs;
}

void Jump(Transport& transport, double beat, double nowMs) {
  Anchor(transport, Clamped(transport, beat), nowMs);
  transport.jumped = true;
  transport.ended = false;
}

int32_t SceneOf(const Transport& transport, double beat) {
  const SceneAt at = FindScene(*transport.timeline, float(beat));
  return at.scene >= 0 ? at.scene : transport.timeline->sceneCount - 1;
}

}  // namespace

double LastBeat(const Transport& transport) {
  const Timeline& timeline = *transport.timeline;
  return double(TimelineEnd(timeline)) - LastBeatMargin;
}

Transport StartTransport(const Timeline& timeline, float beatsPerSecond, double beat, double speed, double nowMs) {
  Transport transport;
  transport.timeline = &timeline;
  transport.beatsPerSecond = beatsPerSecond;
  transport.speed = speed;
  Anchor(transport, Clamped(transport, beat), nowMs);
  return transport;
}

double CurrentBeat(Transport& transport, double nowMs) {
  double beat = PlayedBeat(transport, nowMs);
  if (transport.looping && beat >= transport.loopEnd) {
    const double length = transport.loopEnd - transport.loopStart;
    Jump(transport, transport.loopStart + std::fmod(beat - transport.loopStart, length), nowMs);
    return transport.anchorBeat;
  }
  if (beat >= LastBeat(transport)) {
    Anchor(transport, LastBeat(transport), nowMs);
    if (transport.playing) transport.ended = true;
    transport.playing = false;
    return transport.anchorBeat;
  }
  return beat;
}

void FollowMusic(Transport& transport, double musicSeconds, double nowMs) {
  Anchor(transport, musicSeconds * transport.beatsPerSecond, nowMs);
}

void TogglePause(Transport& transport, double nowMs) {
  Anchor(transport, CurrentBeat(transport, nowMs), nowMs);
  transport.playing = !transport.playing;
}

void SeekTo(Transport& transport, double beat, double nowMs) {
  CurrentBeat(transport, nowMs);
  Jump(transport, beat, nowMs);
}

void SeekBy(Transport& transport, double beats, double nowMs) {
  SeekTo(transport, CurrentBeat(transport, nowMs) + beats, nowMs);
}

void NextScene(Transport& transport, double nowMs) {
  const int32_t scene = SceneOf(transport, CurrentBeat(transport, nowMs));
  const bool last = scene + 1 >= transport.timeline->sceneCount;
  SeekTo(transport, last ? LastBeat(transport) : double(SceneStart(*transport.timeline, scene + 1)), nowMs);
}

void PreviousScene(Transport& transport, double nowMs) {
  const double beat = CurrentBeat(transport, nowMs);
  int32_t scene = SceneOf(transport, beat);
  if (scene > 0 && beat - double(SceneStart(*transport.timeline, scene)) < PreviousSceneGrace) --scene;
  SeekTo(transport, double(SceneStart(*transport.timeline, scene)), nowMs);
}

void Restart(Transport& transport, double nowMs) { SeekTo(transport, 0, nowMs); }

void ToggleLoop(Transport& transport, double nowMs) {
  const double beat = CurrentBeat(transport, nowMs);
  Anchor(transport, beat, nowMs);
  transport.looping = !transport.looping;
  if (!transport.looping) return;
  const int32_t scene = SceneOf(transport, beat);
  transport.loopStart = SceneStart(*transport.timeline, scene);
  transport.loopEnd = std::min(double(SceneEnd(*transport.timeline, scene)), LastBeat(transport));
}

bool TakeJump(Transport& transport) {
  const bool jumped = transport.jumped;
  transport.jumped = false;
  return jumped;
}
