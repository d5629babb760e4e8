// Work without a display: render the frame at a beat to a PNG, or print the
// scene and track values at a beat.
#pragma once
#include <string>

struct Engine;
struct Options;
struct PassProfiler;

// A headless context and everything loaded, at the options' size, with the
// profiler on when asked. False after one line on stderr.
bool LoadHeadless(Engine& engine, PassProfiler& profiler, const Options& options);
// In a current context: an off-screen screen of that size and everything
// loaded into it. Empty when done; otherwise why the render targets failed.
std::string LoadOffScreen(Engine& engine, int width, int height);

int RenderFrameToPng(const Options& options);
int PrintTracks(const Options& options);
