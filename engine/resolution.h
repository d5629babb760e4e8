// Rendering at another internal size while playing (dynamic resolution, see
// governor.h): the render state switches to the targets of that level,
// made the first time it is used (its screen-sized render-once images drawn
// anew, the fixed-size ones shared with level 0) and kept for the run. The
// frame at a level is the one a fresh start at that size shows, with what
// is a length in pixels measured in level 0's (RenderState::FullWidth), so
// that a level shows the full size's picture at its own resolution.
#pragma once
#include <string>

struct Engine;

// Makes the render state render at `level` from the next frame on. Empty
// when done; otherwise why the targets could not be made, and the level
// stays as it was.
std::string UseLevel(Engine& engine, int level);
