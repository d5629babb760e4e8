// --frame BEAT --out FILE.png: the frame at one beat, rendered headless at
// the options' size as playing from the start shows it, into a PNG.
// With --level F it renders at F of each side, as playing does at a level
// of dynamic resolution (a fresh start at that size, its pixel lengths
// measured against --size), and writes the picture scaled up to --size as
// playing shows it; with --level-raw, the level's own pixels.
#pragma once

struct Options;

// 0 when written; 1 after one line on stderr.
int RenderFrameToPng(const Options& options);
