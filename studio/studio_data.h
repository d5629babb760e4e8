// What the development overlay's panels show, read off the timeline and the
// render graph as plain data: a track component's curve over its scene with
// its keys, the current scene's pass table, the list of textures. No GL and
// no drawing here (studio.h draws them); host tests hold these to the tables.
//
// Beats in a track plot are the scene's local beats, as the curves' keys
// hold them; everything else takes what the frame takes (the timeline, the
// render size).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graph/pass_plan.h"
#include "timeline/timeline.h"

// A key of a curve as the timeline stores it: where, what value, the
// tangents leaving it and reaching the next key; `step` when the segment it
// starts holds its value until the next key (the step marker in m0).
struct PlotKey {
  float beat;
  float value;
  float m0;
  float m1;
  bool step;
};

// Samples of one component of a track over its scene, in increasing beats
// from 0 to the scene's length, each the value EvaluateCurve gives there:
// `samples` spread evenly, and at every key both its own beat and the
// next float after it, so that a step shows as the jump it is.
struct TrackPlot {
  std::vector<float> beats;
  std::vector<float> values;
  std::vector<PlotKey> keys;
  float low = 0;  // the values' range, samples and keys alike; never empty
  float high = 1;
};
TrackPlot PlotTrack(const Timeline& timeline, int32_t scene, int32_t track, int32_t component, int samples);

// The name of the pass list a scene plays ("A" for World A's), "?" for a
// list that is none of the production's.
std::string SceneListName(const Production& production, const Timeline& timeline, int32_t scene);

// A row of a scene's pass table, in the list's order.
struct PassRow {
  int pass;
  int program;
  std::string programName;  // the production's name of the program
  int target;
  std::vector<int> inputs;  // textures, unit by unit
  bool drawn;               // a frame at this render size draws it (the executor's rule)
  bool post;                // post-processing (IsPostPass)
  bool leftOut = false;     // the plan leaves it out: what it would draw is zero (drawn is then false)
  int zeroInput = -1;       // the unit the plan reads as zero
};
// `plan`, when given, is the render state's (indexed by entry, see EntriesOf).
std::vector<PassRow> ScenePassTable(const Production& production, const Timeline& timeline, int32_t scene,
                                    int screenWidth, int screenHeight, const PlannedEntry* plan = nullptr);

// One of the render graph's textures, by index into RenderState's Textures.
struct TextureRow {
  int texture;
  int target;
  int attachment;
  int width;  // 0 x 0 for a target too small to hold a pixel at this size
  int height;
};
std::vector<TextureRow> TextureList(const Production& production, int screenWidth, int screenHeight);

// The share, in percent, of the post-processing passes in the time of the
// passes drawn, from times indexed by pass number; 0 when nothing took time.
double PostShare(const std::vector<PassRow>& table, const double* passMs);
