// The production's own facts, kept once: its tempo, the size it is made for
// and the music it plays. Its length is not here: it is the end of the last
// scene of whichever timeline plays (TimelineEnd in timeline/timeline.h).
#pragma once

constexpr double BeatsPerMinute = 146;
// The clock's rate, as the 32-bit float the engine multiplies by (2.4333334).
constexpr float BeatsPerSecond = float(BeatsPerMinute / 60);

constexpr int ProductionWidth = 1280;
constexpr int ProductionHeight = 720;
// Looked for in the working folder.
constexpr const char* ProductionMusic = "marvolt4.mp3";
