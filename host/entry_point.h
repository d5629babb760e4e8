// The demo's whole life: audio, display, window and context, the loading
// screen and everything it covers, the music, and the main loop until the
// timeline ends or Escape is pressed.
#pragma once

#include <string>

struct Channel;
struct Engine;
struct Options;
struct Sample;

// Returns only on failure to start (no display, no OpenGL 4.2, a size the
// driver cannot hold): 1.
int RunDemo(const Options& options);

// What a playing mode (the demo, development mode) has once the loading
// screen is done.
struct Player {
  Engine* engine = nullptr;
  Sample* sample = nullptr;
  Channel* music = nullptr;  // not playing yet
};
// Audio, the window and its context, and the loading screen with all it
// covers. False, once the cause is on stderr and the music is let go, when
// the demo cannot start.
bool OpenPlayer(const Options& options, Player& player);
// The channel whose position moves the beats (--clock audio), or null for
// the tick counter: also when there is no music or it cannot play at this
// speed, which is said once on stderr. Music that ends before the timeline
// hands the beats back to the tick counter from where it stopped.
Channel* AudioClock(const Player& player, const Options& options);
// Ends a playing mode: the profile report when asked for, then the process.
[[noreturn]] void ClosePlayer(const Player& player, const Options& options);

// True for a GL_RENDERER string of a renderer that runs on the CPU, where
// full-size playback shows a frame every few seconds.
bool IsSoftwareRenderer(const std::string& renderer);
