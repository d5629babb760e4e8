// --tracks BEAT: the scene at a beat and the value of every track it sends,
// one line each, without rendering anything.
#pragma once

struct Options;

// 0 when printed; 1 after one line on stderr.
int PrintTracks(const Options& options);
