// The transport: the clock of real-time playback, where the picture is on
// the timeline and how it moves. Playing or paused, seeks by beats, by grid
// or bar lines or to scene starts, a loop over any range of beats. The
// player is a transport nobody
// presses keys on; development mode's keys call it; tests drive it headless.
// It touches neither GL nor audio. Time comes from the caller as
// milliseconds (the tick counter), and the music's own position may move it.
//
// Every move that does not follow from playing on (a seek, a restart, the
// loop wrapping around) counts as a jump: the caller then rebuilds the state
// playing to the new beat would have left, and restarts the music there.
// A seek to a beat outside the loop leaves the loop: looping stops there.
#pragma once
#include <cstdint>

#include "timeline/timeline.h"

// Bar lines fall on the multiples of this many beats, from beat 0.
constexpr double BeatsPerBar = 4;

struct Transport {
  const Timeline* timeline = &ProductionTimeline;
  double beatsPerSecond = 146.0 / 60;  // the production's tempo
  double speed = 1;
  bool playing = true;
  // The beat at `anchorMs`; playing moves on from there at `speed`.
  double anchorBeat = 0;
  double anchorMs = 0;
  bool looping = false;
  double loopStart = 0;  // the loop is [loopStart, loopEnd)
  double loopEnd = 0;
  // The spacing of the lines a grid step lands on, in beats (one beat when
  // not above 0); the studio lets the user choose it.
  double grid = 0.25;
  bool jumped = false;  // set by every jump, cleared by TakeJump
  bool ended = false;   // playing reached the last beat and paused there; a jump clears it
};

// The last beat that still shows a picture: the timeline's end, less a step
// too small to see.
double LastBeat(const Transport& transport);

// Starts at `beat` (clamped), playing, at `speed`, the clock moving
// `beatsPerSecond` beats a second at speed 1.
Transport StartTransport(const Timeline& timeline, float beatsPerSecond, double beat, double speed, double nowMs);
// Where the picture is now. Playing, it wraps inside the loop (a jump) and
// stops at the last beat (pausing there, and `ended`).
double CurrentBeat(Transport& transport, double nowMs);
// Playing on from where the music plays now, `musicSeconds` into it: a long
// run cannot drift from its music.
void FollowMusic(Transport& transport, double musicSeconds, double nowMs);

void TogglePause(Transport& transport, double nowMs);
// Both clamp to [0, LastBeat]. Every seek below ends in SeekTo, and leaves
// the loop when its beat lies outside it.
void SeekTo(Transport& transport, double beat, double nowMs);
void SeekBy(Transport& transport, double beats, double nowMs);
// To the `steps`-th grid line on (back, when negative), counting from the
// picture's beat: from 35.44 on a grid of 1, one step on is 36 and one back
// is 35; from 36 exactly, 37 and 35.
void StepGrid(Transport& transport, int steps, double nowMs);
// The same on bar lines (BeatsPerBar apart).
void StepBars(Transport& transport, int bars, double nowMs);
// To the start of the next scene, or of the previous one: within the first
// beat of a scene, "previous" means the scene before, as a player's
// previous-track button does.
void NextScene(Transport& transport, double nowMs);
void PreviousScene(Transport& transport, double nowMs);
// Home: back to beat 0, playing on or paused as before.
void Restart(Transport& transport, double nowMs);
// Loops the scene the picture is in, or stops looping.
void ToggleLoop(Transport& transport, double nowMs);
// Loops [startBeat, endBeat), both clamped to [0, LastBeat]; a range empty
// once clamped stops looping. A picture outside the range jumps to its
// start: while looping, the picture is always inside the loop.
void SetLoop(Transport& transport, double startBeat, double endBeat, double nowMs);

// True once after any jump.
bool TakeJump(Transport& transport);
