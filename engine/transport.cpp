/*
 * Playback position is kept as an anchor (a beat at a millisecond time) that playing extrapolates
 * from, so nothing advances between calls. Each control first reads CurrentBeat, which may wrap
 * the loop or stop at the end, then re-anchors there. Every seek goes through SeekTo, which clamps
 * to [0, LastBeat] and drops the loop if it lands outside it. Each jump sets `jumped`, and it
 * stays set until TakeJump reads it.
 */
#include "engine/transport.h"

#include <algorithm>
#include <cmath>


namespace {

// Keeps LastBeat just short of the timeline's end.
constexpr double LastBeatMargin = 1.0 / 1024;
// Within this many beats of a scene's start, "previous scene" goes one
// further back.
constexpr double PreviousSceneGrace = 1.0;
// In lines: far below a beat's share that a frame's step moves.
constexpr double OnLineTolerance = 1e-6;

double Clamped(const Transport& transport, double beat) { return std::clamp(beat, 0.0, LastBeat(transport)); }

// Where playing from the anchor has got to, before wrapping or stopping.
double PlayedBeat(const Transport& transport, double nowMs) {
  if (!transport.playing) return transport.anchorBeat;
  // At speed 1 and 146/60 beats a second, 1000 ms after the anchor this gives anchorBeat + about
  // 2.433.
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

// The line `steps` lines on from `beat` (back, when negative) on lines
// `spacing` beats apart from beat 0. A beat a hair off a line (beats are
// sums of doubles) counts as on it, so that a step from a line goes to the
// next one.
double LineFrom(double beat, double spacing, int steps) {
  // With spacing 0.25, beat 1.3 and steps -2: lines is 5.2, ceil gives 6, 6 - 2 = 4, times 0.25
  // gives 1.0.
  const double lines = beat / spacing;
  const double nearest = std::round(lines);
  const double on = std::abs(lines - nearest) < OnLineTolerance ? nearest : lines;
  return ((steps < 0 ? std::ceil(on) : std::floor(on)) + steps) * spacing;
}

int32_t SceneOf(const Transport& transport, double beat) {
  const SceneAt at = FindScene(*transport.timeline, float(beat));
  // When FindScene finds no scene (scene below 0), the last scene stands in.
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
  // With a loop of [8, 16), beat 17.5 wraps to 8 + fmod(9.5, 8) = 9.5. Because this is a Jump, it
  // re-anchors at nowMs and sets `jumped`.
  if (transport.looping && beat >= transport.loopEnd) {
    const double length = transport.loopEnd - transport.loopStart;
    Jump(transport, transport.loopStart + std::fmod(beat - transport.loopStart, length), nowMs);
    return transport.anchorBeat;
  }
  if (beat >= LastBeat(transport)) {
    Anchor(transport, LastBeat(transport), nowMs);
    // `ended` is set only when playback was running as it reached the end.
    if (transport.playing) transport.ended = true;
    transport.playing = false;
    return transport.anchorBeat;
  }
  return beat;
}

void FollowMusic(Transport& transport, double musicSeconds, double nowMs) {
  // Sets no jump. For example, 30 s of music at 146/60 beats a second anchors at 73 beats.
  Anchor(transport, musicSeconds * transport.beatsPerSecond, nowMs);
}

void TogglePause(Transport& transport, double nowMs) {
  // Anchoring first freezes a pause at the current beat, and a resume then moves on from that beat
  // instead of the old anchor.
  Anchor(transport, CurrentBeat(transport, nowMs), nowMs);
  transport.playing = !transport.playing;
}

void SeekTo(Transport& transport, double beat, double nowMs) {
  // Called for its side effects, so a pending wrap or end-stop happens first. A seek made after
  // playback ran past the end therefore leaves the transport paused.
  CurrentBeat(transport, nowMs);
  Jump(transport, beat, nowMs);
  const double landed = transport.anchorBeat;
  // loopEnd is excluded from the loop, so landing exactly on it ends looping.
  if (landed < transport.loopStart || landed >= transport.loopEnd) transport.looping = false;
}

void SeekBy(Transport& transport, double beats, double nowMs) {
  SeekTo(transport, CurrentBeat(transport, nowMs) + beats, nowMs);
}

void StepGrid(Transport& transport, int steps, double nowMs) {
  // A grid at or below 0 steps one beat.
  const double spacing = transport.grid > 0 ? transport.grid : 1.0;
  SeekTo(transport, LineFrom(CurrentBeat(transport, nowMs), spacing, steps), nowMs);
}

void StepBars(Transport& transport, int bars, double nowMs) {
  SeekTo(transport, LineFrom(CurrentBeat(transport, nowMs), BeatsPerBar, bars), nowMs);
}

void NextScene(Transport& transport, double nowMs) {
  const int32_t scene = SceneOf(transport, CurrentBeat(transport, nowMs));
  const bool last = scene + 1 >= transport.timeline->sceneCount;
  // From the last scene, "next" goes to LastBeat.
  SeekTo(transport, last ? LastBeat(transport) : double(SceneStart(*transport.timeline, scene + 1)), nowMs);
}

void PreviousScene(Transport& transport, double nowMs) {
  const double beat = CurrentBeat(transport, nowMs);
  int32_t scene = SceneOf(transport, beat);
  // If scene 3 starts at beat 32, a call at beat 32.5 goes to scene 2's start, while a call at
  // beat 34 goes back to 32.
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
  // The cap makes the loop wrap no later than LastBeat, where CurrentBeat would otherwise stop.
  transport.loopEnd = std::min(double(SceneEnd(*transport.timeline, scene)), LastBeat(transport));
}

void SetLoop(Transport& transport, double startBeat, double endBeat, double nowMs) {
  const double beat = CurrentBeat(transport, nowMs);
  Anchor(transport, beat, nowMs);
  const double start = Clamped(transport, startBeat);
  const double end = Clamped(transport, endBeat);
  // Equal bounds after clamping count as empty; loopStart and loopEnd then keep their old values.
  transport.looping = end > start;
  if (!transport.looping) return;
  transport.loopStart = start;
  transport.loopEnd = end;
  if (beat < start || beat >= end) Jump(transport, start, nowMs);
}

bool TakeJump(Transport& transport) {
  const bool jumped = transport.jumped;
  transport.jumped = false;
  return jumped;
}
