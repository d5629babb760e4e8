/*
 * Turns a timeline and a production into plain rows for the studio's panels: a plotted track
 * curve, a scene's pass table, the render graph's textures and the post-processing share of frame
 * time. PlotTrack collects beats from three sources: even samples, each key and the float just
 * after it, and each Hermite segment's turning points. It sorts them, evaluates the curve at each
 * and derives a value range. ScenePassTable reads the scene's pass-list entries and can overlay a
 * per-entry plan. PostShare takes that table together with per-pass timings.
 */
#include "studio/studio_data.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/production.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"

namespace {

// The fractions of a Hermite segment, between 0 and 1, where it turns: the
// roots of the derivative of y0 + m0 u + a u^2 + c u^3, with d the
// segment's rise, a = 3d - 2 m0 - m1 and c = m0 + m1 - 2d (see
// EvaluateCurve).
std::vector<float> SegmentTurns(float d, float m0, float m1) {
  // The derivative is m0 + 2a u + 3c u^2. Example: d = 1 and m0 = m1 = 0 give a = 3 and c = -2,
  // with roots at 0 and 1. Neither is strictly inside, so the segment has no turn.
  const double a = 3.0 * d - 2.0 * m0 - m1, c = double(m0) + m1 - 2.0 * d;
  std::vector<double> roots;
  if (c == 0) {
    // With c == 0 the derivative is linear. Example: d = 0, m0 = 1 and m1 = -1 give a = -1, so the
    // turn is at u = 0.5.
    if (a != 0) roots.push_back(-m0 / (2 * a));
  } else {
    // This is the quadratic's discriminant (2a)^2 - 4(3c)(m0). When it is negative the slope never
    // reaches zero.
    const double discriminant = 4 * a * a - 12 * c * m0;
    if (discriminant >= 0) {
      roots.push_back((-2 * a + std::sqrt(discriminant)) / (6 * c));
      roots.push_back((-2 * a - std::sqrt(discriminant)) / (6 * c));
    }
  }
  std::vector<float> turns;
  for (double u : roots) {
    // The ends are dropped because the keys' own beats are already plotted.
    if (u > 0 && u < 1) turns.push_back(float(u));
  }
  return turns;
}

}  // namespace

TrackPlot PlotTrack(const Timeline& timeline, int32_t scene, int32_t track, int32_t component, int samples) {
  TrackPlot plot;
  const KeyCurveRef curve = TrackCurve(SceneTrack(timeline, scene, track), component);
  const int32_t offset = curve.offset, count = curve.count;
  const float length = SceneEnd(timeline, scene) - SceneStart(timeline, scene);

  // Key k sits one float after the offset, four floats a key.
  for (int32_t k = 0; 4 * k + 4 <= count; ++k) {
    const float* key = timeline.keyPool + offset + 1 + 4 * k;
    plot.keys.push_back({key[0], key[1], key[2], key[3], key[2] == StepMarker});
  }
  // Example: samples = 5 and length 8 give beats 0, 2, 4, 6 and 8. A single sample sits at 0, and
  // zero or fewer add none.
  for (int i = 0; i < samples; ++i) plot.beats.push_back(samples > 1 ? length * float(i) / float(samples - 1) : 0.0f);
  for (const PlotKey& key : plot.keys) {
    // Keys outside the scene are not sampled, but their values still count in the range.
    if (key.beat < 0 || key.beat > length) continue;
    plot.beats.push_back(key.beat);
    const float after = std::nextafter(key.beat, length + 1);
    // For a key at the scene's very end, the next float lies past it and is dropped.
    if (after <= length) plot.beats.push_back(after);
  }
  // Where a Hermite segment turns between its keys, so that the plot and its
  // range reach the curve's peaks, not only the samples beside them.
  for (size_t k = 0; k + 1 < plot.keys.size(); ++k) {
    const PlotKey &from = plot.keys[k], &to = plot.keys[k + 1];
    // A step holds its value, so its segment has no turn.
    if (from.step) continue;
    for (float u : SegmentTurns(to.value - from.value, from.m0, from.m1)) {
      const float beat = from.beat + u * (to.beat - from.beat);
      if (beat >= 0 && beat <= length) plot.beats.push_back(beat);
    }
  }
  std::sort(plot.beats.begin(), plot.beats.end());
  // Drops repeats, such as a key that falls exactly on an even sample.
  plot.beats.erase(std::unique(plot.beats.begin(), plot.beats.end()), plot.beats.end());

  for (float beat : plot.beats) plot.values.push_back(EvaluateCurve(timeline.keyPool, offset, count, beat));
  std::vector<float> all = plot.values;
  for (const PlotKey& key : plot.keys) all.push_back(key.value);
  // With no beats and no keys, the defaults 0 and 1 stay.
  if (!all.empty()) {
    const auto [low, high] = std::minmax_element(all.begin(), all.end());
    plot.low = *low;
    plot.high = *high;
  }
  // A flat curve gets a range around its value, to be drawn across the middle.
  if (plot.high - plot.low <= 0) {
    plot.low -= 0.5f;
    plot.high += 0.5f;
  }
  return plot;
}

std::string SceneListName(const Production& production, const Timeline& timeline, int32_t scene) {
  const char* name = PassListName(production, timeline.scenePassLists[scene]);
  // A null name, for a list the production does not hold, reads as "?".
  return name ? name : "?";
}

std::vector<PassRow> ScenePassTable(const Production& production, const Timeline& timeline, int32_t scene,
                                    int screenWidth, int screenHeight, const PlannedEntry* plan) {
  std::vector<PassRow> table;
  const ListEntries entries = EntriesOf(production, timeline.scenePassLists[scene]);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(production, e);
    const ProductionPass& row = production.passes[size_t(pass)];
    const PassInputs& inputs = row.inputs;
    table.push_back({pass, int(row.program), production.programs[size_t(row.program)].name, int(row.target),
                     std::vector<int>(inputs.textures, inputs.textures + inputs.count),
                     DrawsPassEveryFrame(production, pass, screenWidth, screenHeight), IsPostPass(production, pass)});
    // Without a plan, the row keeps leftOut false and zeroInput -1.
    if (!plan) continue;
    // The plan is indexed by the entry number e, not by the row's position.
    const PlannedEntry& planned = plan[e];
    table.back().leftOut = planned.leftOut;
    table.back().drawn = table.back().drawn && !planned.leftOut;
    table.back().zeroInput = planned.zeroInputUnit;
  }
  return table;
}

std::vector<TextureRow> TextureList(const Production& production, int screenWidth, int screenHeight) {
  std::vector<TextureRow> list;
  // Target 0 is not listed.
  for (int target = 1; target < TargetCountOf(production); ++target) {
    const TargetExtent size = TargetSize(production, target, screenWidth, screenHeight);
    // When either dimension is zero, both are reported as zero.
    const bool empty = size.width == 0 || size.height == 0;
    for (int a = 0; a < production.targets[size_t(target)].attachments; ++a) {
      list.push_back({TextureIndex(production, target, a), target, a, empty ? 0 : size.width, empty ? 0 : size.height});
    }
  }
  return list;
}

double PostShare(const std::vector<PassRow>& table, const double* passMs) {
  double all = 0, post = 0;
  for (const PassRow& row : table) {
    // Rows not drawn add no time, so they stay out of both sums.
    if (!row.drawn) continue;
    all += passMs[row.pass];
    if (row.post) post += passMs[row.pass];
  }
  // Example: 3 ms drawn in all, 1 ms of it post, gives 33.3. A total of zero returns 0 instead of
  // dividing by it.
  return all > 0 ? 100.0 * post / all : 0;
}
