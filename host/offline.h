// Work without a display: render the frame at a beat to a PNG, or print the
// scene and track values at a beat.
#pragma once

struct Options;

int RenderFrameToPng(const Options& options);
int PrintTracks(const Options& options);
