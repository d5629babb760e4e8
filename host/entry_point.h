// The demo's whole life: audio, display, window and context, the loading
// screen and everything it covers, the music, and the main loop until the
// timeline ends or Escape is pressed.
#pragma once

#include <string>

struct Options;

// Returns only on failure to start (no display, no OpenGL 4.2, a size the
// driver cannot hold): 1.
int RunDemo(const Options& options);

// True for a GL_RENDERER string of a renderer that runs on the CPU, where
// full-size playback shows a frame every few seconds.
bool IsSoftwareRenderer(const std::string& renderer);
