// Development mode (--dev): the demo in a window or full screen with a
// transport. Space pauses and resumes picture and music; Left and Right seek
// one beat (four with Shift); Page Up and Page Down go to the previous and
// next scene's start; Home goes back to the start; L loops the current scene.
// The window's title shows the scene, its local beat, the global beat, the
// frames per second, and "music ended" once the music has played to its end
// (the beats go on by the clock from there). Escape ends it.
//
// With --shaders DIR the GLSL fragments come from DIR (the repository's
// shaders/ layout) and every program that uses a fragment is rebuilt between
// two frames when its file changes; a fragment that does not compile leaves
// the old program running, with the compiler's complaint once. A file that is
// not a regular file of at most 4 MiB is refused with one line: at start,
// before any window opens (exit 2); later, the running programs stay. A
// rebuild whose first frame takes more than ten times what the previous
// build took, and over a second, is stopped after the pass in hand and taken
// back, with one line; the next save of the file is tried again.
//
// Slow frames (a rebuild's first frame, or any frame over a quarter of a
// second) are drawn pass by pass, with the window answered between passes:
// Escape and the window's close end the program within one pass.
//
// Every jump is state-correct: the picture after it equals what playing to
// that beat shows, and the music starts again at the millisecond the picture
// is at.
#pragma once

struct Options;
struct RenderState;

// Returns only on failure to start: 1.
int RunDevMode(const Options& options);

// Makes the programs hold what playing from the start to `beats` leaves in
// them, whatever frames were drawn before: what a jump does to the picture.
void JumpTo(RenderState& state, double beats);
