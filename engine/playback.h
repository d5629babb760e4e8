// Real-time playback, the one driver under every mode that plays (the
// player, development mode, the browser): one clock, the transport, says
// which beat a frame shows; the music follows it, or moves it; a jump makes
// the programs hold what playing to the new beat leaves; and each frame is
// drawn at its beat in one call (PlayFrameAt: screen target, render, show).
// The frame at beat b gets uBeats = b and uSeconds = b / BeatsPerSecond, as
// a rendered frame (--frame) gets them.
//
// Order of use: everything loaded (loading.h); StartPlayback; then, every
// display frame, PlayFrame — or, for a mode that works between the clock
// and the frame (development mode's shader reload), AdvancePlayback and
// PlayFrameAt. Keys move `transport` in between (transport.h).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/governor.h"
#include "engine/transport.h"

struct Channel;
struct Engine;

// Milliseconds by the platform's tick counter, which wraps at 2^32: counted
// on by the unsigned difference from the last reading, so that a wrap
// during playback changes nothing.
struct TickClock {
  bool started = false;
  uint32_t lastTick = 0;
  double ms = 0;
};
double ReadTickClock(TickClock& clock);

// One played frame, as the pace report sees it: when it began by the
// playback clock, the beat it showed and the size its passes rendered at.
// It lasted until the next one began.
struct PacedFrame {
  double startMs;
  double beat;
  int width, height;
};

struct Playback {
  Engine* engine = nullptr;
  Transport transport;
  // Played from the picture's beat while the transport plays at speed 1,
  // started again at every jump, stopped while paused. Null: silent.
  Channel* music = nullptr;
  // The music's own position moves the beats while it plays (--clock
  // audio); before its first buffer and once it has run out, the tick
  // counter moves them on from its last position.
  bool musicMovesClock = false;
  // Past the last beat PlayFrame ends playback (the player); otherwise the
  // transport pauses there and frames go on (development mode).
  bool endsAfterLastBeat = true;
  // Where time comes from: the tick counter, or `fakeClock` when set (tests).
  TickClock ticks;
  double (*fakeClock)(void* data) = nullptr;
  void* fakeClockData = nullptr;
  // Dynamic resolution: off (frame budget 0) unless the caller starts it.
  // Each frame's time, from one AdvancePlayback to the next, picks the
  // level the next frame renders at; the frame after a switch, which pays
  // for the switch, is not counted.
  Governor governor;
  bool musicPlaying = false;  // as last told
  double beat = 0;            // the beat AdvancePlayback last gave
  double frameStartMs = -1;   // when the last frame began; -1: not timed
  // When not null, every frame AdvancePlayback begins is noted here
  // (--profile's pace report).
  std::vector<PacedFrame>* pace = nullptr;
};

// The clock's milliseconds now.
double PlaybackMs(Playback& playback);

// Starts playing at `beat` (clamped to the timeline) at `speed`: the
// programs hold what playing from the start to it leaves, the music starts
// there, and the loading bar takes its last step. `engine`, `music` and the
// options above are set by the caller first.
void StartPlayback(Playback& playback, double beat, double speed);

// The beat to show now: the music's position followed when it moves the
// clock, a jump made state-correct, the music started or stopped as the
// transport moved, and the level the governor picks taken.
double AdvancePlayback(Playback& playback);

// One frame at `beat`: the screen target chosen, the frame rendered, then
// shown (unless the executor's hook stopped it between passes). False, with
// nothing drawn, when the beat lies past the timeline.
bool PlayFrameAt(Engine& engine, double beat);
// Renders only: for a mode that decides after rendering whether to show.
bool RenderFrameAt(Engine& engine, double beat);

// AdvancePlayback, then PlayFrameAt. False once playback has ended (past
// the last beat, where it ends after it): nothing is drawn then, and the
// last frame stays on screen.
bool PlayFrame(Playback& playback);
