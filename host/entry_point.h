// The demo's whole life: audio, display, window and context, the loading
// screen and everything it covers, the music, and the main loop until the
// timeline ends or Escape is pressed.
#pragma once

struct Options;

// Returns only on failure to start (no display, no OpenGL 4.2): 1.
int RunDemo(const Options& options);
