// --frame BEAT --out FILE.png: the frame at one beat, rendered headless at
// the options' size as playing from the start shows it, into a PNG.
#pragma once

struct Options;

// 0 when written; 1 after one line on stderr.
int RenderFrameToPng(const Options& options);
