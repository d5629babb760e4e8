// Real-time playback, the one driver under every mode that plays (the
// player, development mode, the browser): one clock, the transport, says
// which beat a frame shows; the music follows it, or moves it; and each
// frame is drawn at its beat (RenderFrameAt), which is all a frame needs.
// The frame at beat b gets uBeats = b and uSeconds = b divided by the
// production's beats per second, in 32-bit floats, as a rendered frame
// (--frame) gets them.
//
// Order of use: everything loaded (loading.h); StartPlayback; then PlayFrame
// once a display frame, from a desktop loop or the browser's frame
// callback, until it returns false. What a mode adds to its frames (input,
// reloads, an overlay, a title) it hands PlayFrame as FrameHooks; keys move
// `transport` (transport.h).
//
// Paused, the picture is the frame that ships: rendered at --size (the full
// level, whatever the governor or the preview size say) as --frame renders
// it, once; the display frames after it show that picture again (an overlay
// still draws over it every frame) until something changes it: a jump, a new
// level, a resized window, a new preview size, or anyone setting `redraw`.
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

// The size frames render at while playing, of --size: the governor's
// choice (with no frame budget, the full size), or fixed: the full size,
// about half its sides or about a quarter (the ladder's levels no smaller
// than those, LevelNoSmallerThan). A fixed size is not governed: the
// governor is neither asked nor fed those frames' times, and takes over
// again from the level it had.
enum class PreviewSize { Governed, Full, Half, Quarter };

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
  // for the switch, is not counted. Paused frames neither ask nor feed it:
  // playing again goes on from the level it had.
  Governor governor;
  // The studio's control, read every frame (see PreviewSize).
  PreviewSize previewSize = PreviewSize::Governed;
  // "Draw again": the next frame renders even while paused. Whatever changes
  // the picture without moving the transport (a reload of shaders, a
  // timeline or a production) sets it; PlayFrame sets it while playing and
  // clears it once a paused frame has been rendered and shown whole.
  bool redraw = true;
  // Whether the last PlayFrame rendered its frame, or showed the picture it
  // had (paused, nothing changed; or a hook skipped it).
  bool rendered = false;
  bool musicPlaying = false;  // as last told
  double beat = 0;            // the beat AdvancePlayback last gave
  double frameStartMs = -1;   // when the last frame began; -1: not timed
  // When not null, every frame AdvancePlayback begins is noted here
  // (--profile's pace report).
  std::vector<PacedFrame>* pace = nullptr;
  // The preview size and the window's drawable size last seen: a change
  // draws the picture again.
  PreviewSize previewSeen = PreviewSize::Governed;
  int drawableWidth = 0, drawableHeight = 0;
  bool smallerFailed = false;  // a smaller level's targets could not be made: none is tried again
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
// transport moved, and the level taken: the full one paused, else the
// preview size's or the one the governor picks.
double AdvancePlayback(Playback& playback);

// The frame at `beat` rendered into target 0 (the screen target chosen
// first), as --frame renders it: the beat as a 32-bit float, its second
// from that. False, with nothing drawn, when the beat lies past the
// timeline.
bool RenderFrameAt(Engine& engine, double beat);
// RenderFrameAt, then shown (unless the executor's hook stopped it between
// passes).
bool PlayFrameAt(Engine& engine, double beat);

// What a playing mode does around each frame, every step optional: the
// player answers its window, development mode takes its keys and reloads
// and draws its studio, the browser reports to its page. A step answers Go
// to go on, End to end playing, or Skip: before rendering, to neither render
// nor show this frame; after it, not to show it.
enum class Turn { Go, Skip, End };
struct FrameHooks {
  void* data = nullptr;
  // Before the clock is read: input, reloads.
  Turn (*beforeClock)(void* data, Playback& playback) = nullptr;
  // Between the clock and the frame, with the beat it will show.
  Turn (*beforeRender)(void* data, Playback& playback, double beat) = nullptr;
  // After rendering (or skipping), before showing.
  Turn (*afterRender)(void* data, Playback& playback) = nullptr;
  // Drawn over the picture in the window before it is swapped.
  void (*overPicture)(void* data, Playback& playback, double beat) = nullptr;
  // After showing: End or Go.
  Turn (*afterShow)(void* data, Playback& playback, double beat) = nullptr;
};

// One display frame of playback: the hooks' steps around AdvancePlayback
// and the frame at its beat, rendered (paused, only when `redraw` says so)
// and shown. False once playing ends:
// a hook says so, or the clock passed the last beat where playback ends
// after it (nothing is drawn then, and the last frame stays on screen).
bool PlayFrame(Playback& playback, const FrameHooks& hooks = FrameHooks());
