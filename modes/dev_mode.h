// Development mode (--dev): the demo in a window or full screen with a
// transport. Space pauses and resumes picture and music; Left and Right step
// to the grid's next line back or on (Transport::grid, which the studio
// sets), by bar lines with Shift; Page Up and Page Down step by bar lines,
// and with Shift go to the previous and next scene's start; Home goes back
// to the start; L loops the current scene (a seek out of it stops looping).
// Paused, the picture is rendered once at --size, as --frame renders it,
// and shown again until a change (playback.h); frames that show it again
// come about 60 times a second.
// The window's title shows the scene, its local beat, the global beat, the
// frames per second, the size the passes render at (dynamic resolution, as
// in the player), and "music ended" once the music has played to its end
// (the beats go on by the clock from there). Playing stops at the last
// beat, paused. Escape ends it. F1 shows and hides the studio, the overlay
// over the picture in the window (studio/studio.h), which starts shown; the
// keys keep working under it but while a text field of it has focus.
//
// With --shaders DIR the GLSL fragments come from DIR (the repository's
// shaders/ layout) and every program that uses a fragment is rebuilt between
// two frames when its file changes (shader_reload.h), under a guard against
// runaway programs and slow frames (rebuild_guard.h).
//
// With --timeline FILE the file is reread when it changes
// (timeline_reload.h): a save that reads plays from the next frame on.
//
// It plays on the engine's playback driver: a jump shows what any frame at
// that beat shows, and the music starts again at the millisecond the picture
// is at.
#pragma once
#include <string>

struct Options;
struct Transport;

// Returns only on failure to start: 1 (2 for a shader folder that will not do).
int RunDevMode(const Options& options);

// "beatmarch · scene 4 · 3.25 of 16 · beat 67.25 · 24.0 fps · 640x360 · paused · loop · music ended",
// the size being the one the passes render at (smaller than the picture
// when playing must render smaller to hold --frame-rate).
std::string DevTitle(const Transport& transport, double beat, double framesPerSecond, int width, int height,
                     bool musicEnded);
