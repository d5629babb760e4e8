// --timeline-out FILE: the timeline played (the compiled-in production, or
// --timeline's file) written as a timeline file (docs/timeline.md), whose
// floats read back to the same bits: a file every mode then plays exactly as
// the built-in tables.
#pragma once

struct Options;

// 0 when written whole; 1 after one line on stderr.
int WriteTimelineOut(const Options& options);
