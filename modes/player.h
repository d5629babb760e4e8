// The player: the demo as produced. Audio, display, window and context, the
// loading screen and everything it covers, then real-time playback on the
// engine's driver (engine/playback.h) until the timeline ends or Escape is
// pressed. Development mode opens and closes the same way.
#pragma once
#include <string>
#include <vector>

#include "engine/playback.h"

struct Options;
struct Sample;

// Returns only on failure to start (no display, no OpenGL 4.2, a size the
// driver cannot hold): 1.
int RunPlayer(const Options& options);

// What a playing mode has once the loading screen is done.
struct Player {
  Sample* sample = nullptr;
  // Its engine and music set, and whether the music moves the clock
  // (--clock audio: said once on stderr when it cannot); not started.
  Playback playback;
  // The frames played, noted for the pace report when --profile asks.
  std::vector<PacedFrame> pace;
  // OpenPlayer failed at a fault of the production's files (exit 2).
  bool refused = false;
};
// Audio, the window and its context, and the loading screen with all it
// covers. False, once the cause is on stderr and the music is let go, when
// the demo cannot start.
bool OpenPlayer(const Options& options, Player& player);
// Ends a playing mode: the profile and pace reports when asked for, then
// the process.
[[noreturn]] void ClosePlayer(const Player& player, const Options& options);

// True for a GL_RENDERER string of a renderer that runs on the CPU, where
// full-size playback shows a frame every few seconds.
bool IsSoftwareRenderer(const std::string& renderer);
