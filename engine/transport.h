// The transport: the clock of real-time playback, where the picture is on
// the timeline and how it moves. Playing or paused, seeks by beats or to
// scene starts, a loop over one scene. The player is a transport nobody
// presses keys on; development mode's keys call it; tests drive it headless.
// It touches neither GL nor audio. Time comes from the caller as
// milliseconds (the tick counter), and the music's own position may move it.
//
// Every move that does not follow from playing on (a seek, a restart, the
// loop wrapping around) counts as a jump: the caller then rebuilds the state
// playing to the new beat would have left, and restarts the music there.
#pragma once
#include <cstdint>

#include "timeline/timeline.h"

struct Transport {
  const Timeline* timeline = &ProductionTimeline;
  double beatsPerSecond = 146.0 / 60;  // the production's tempo
  double speed = 1;
  bool playing = true;
  // The beat at `anchorMs`; playing moves on from there at `speed`.
  double anchorBeat = 0;
  double anchorMs = 0;
  bool looping = false;
  double loopStart = 0;
  double loopEnd = 0;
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
// Both clamp to [0, LastBeat].
void SeekTo(Transport& transport, double beat, double nowMs);
void SeekBy(Transport& transport, double beats, double nowMs);
// To the start of the next scene, or of the previous one: within the first
// beat of a scene, "previous" means the scene before, as a player's
// previous-track button does.
void NextScene(Transport& transport, double nowMs);
void PreviousScene(Transport& transport, double nowMs);
// Home: back to beat 0, playing on or paused as before.
void Restart(Transport& transport, double nowMs);
// Loops the scene the picture is in, or stops looping.
void ToggleLoop(Transport& transport, double nowMs);

// True once after any jump.
bool TakeJump(Transport& transport);
