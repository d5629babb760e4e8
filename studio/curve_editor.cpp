/*
 * Draws the timeline's curve editor with Dear ImGui in two forms. The first is a tab with one plot
 * per track component, and the second is a tracker table with a row per grid step. Plots draw the
 * grid, the curve, its keys and the tangent handles of selected keys. They turn the mouse into
 * selection, box selection, panning, zooming and key or handle drags. CurveEditor carries the
 * selection, the drag in progress, each curve's custom view and the tracker cursor from frame to
 * frame. Edits go through TimelineEdit's change calls, and results reach the caller through
 * EditorFrame's changed, finished, error, seekTo and takesKeys.
 */
#include "studio/curve_editor.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <imgui_internal.h>

#include "platform/overlay.h"

namespace {

constexpr float KeyRadius = 3.5f;
constexpr float HandleRadius = 3.0f;
constexpr float GrabDistance = 6.0f;  // pixels from a key or handle that still take it
constexpr float DragThreshold = 3.0f;  // pixels a press moves before it is a drag, not a click
// The curve is sampled at 161 evenly spaced beats, from 0 to PlotSamples inclusive, both to fit a
// view and to draw.
constexpr int PlotSamples = 160;
// Each wheel notch scales the view's span by 1/1.25 when zooming in and by 1.25 when zooming out.
constexpr float ZoomStep = 1.25f;
// Handles are drawn for at most this many selected keys of a curve.
constexpr size_t MostHandledKeys = 8;
// How many rows PageUp and PageDown move the tracker cursor.
constexpr int TrackerPageRows = 16;
// Indexed by component, 0 to 3, to get its letter.
const char ComponentNames[] = "xyzw";

// Compares everything but the key index, so any key of a curve matches the curve itself.
bool SameCurve(const KeyRef& a, const KeyRef& b) {
  return a.scene == b.scene && a.track == b.track && a.component == b.component;
}

bool IsSelected(const CurveEditor& editor, const KeyRef& key) {
  return std::find(editor.selected.begin(), editor.selected.end(), key) != editor.selected.end();
}

// Shift-click toggles a key; keys that stay selected keep their order.
void ToggleSelected(CurveEditor& editor, const KeyRef& key) {
  const auto at = std::find(editor.selected.begin(), editor.selected.end(), key);
  if (at == editor.selected.end()) {
    editor.selected.push_back(key);
  } else {
    editor.selected.erase(at);
  }
}

// A step key is marked by m0 holding StepMarker. It is drawn as a square, and its segment gets no
// handles or tangent fields.
bool IsStep(const CurveKey& key) { return key.m0 == StepMarker; }

// The whole curve's beats and values, padded a little, never empty.
CurveView FittedView(const Curve& curve, float length) {
  CurveView view;
  view.beatLow = 0;
  view.beatHigh = std::max(length, 1e-3f);
  // Reads front(), so the curve must have at least one key. Key values are taken as well as
  // samples, since the samples can miss a key.
  float low = curve.keys.front().value, high = low;
  for (int i = 0; i <= PlotSamples; ++i) {
    const float value = CurveValue(curve, length * float(i) / PlotSamples);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  for (const CurveKey& key : curve.keys) {
    low = std::min(low, key.value);
    high = std::max(high, key.value);
  }
  const double span = double(high) - double(low);
  // For a flat curve at 10 the pad is max(0.5, 1), giving 9..11; at 0 it is 0.5, giving -0.5..0.5.
  // A span of 2 pads by 0.16 on each side.
  const double pad = span > 0 ? span * 0.08 : std::max(0.5, std::fabs(double(low)) * 0.1);
  view.valueLow = double(low) - pad;
  view.valueHigh = double(high) + pad;
  return view;
}

// Where curve coordinates fall in a plot's rectangle, and back.
struct PlotFrame {
  // The view is mapped linearly onto the rectangle: with beats 0..4 over 400 pixels, beat 1 lands
  // at origin.x + 100. BeatAt and ValueAt invert X and Y.
  ImVec2 origin;
  float width, height;
  CurveView view;
  float X(double beat) const {
    return origin.x + float((beat - view.beatLow) / (view.beatHigh - view.beatLow)) * width;
  }
  // Flipped, so larger values sit higher on the screen.
  float Y(double value) const {
    return origin.y + height - float((value - view.valueLow) / (view.valueHigh - view.valueLow)) * height;
  }
  double BeatAt(float x) const { return view.beatLow + double(x - origin.x) / width * (view.beatHigh - view.beatLow); }
  double ValueAt(float y) const {
    return view.valueLow + double(origin.y + height - y) / height * (view.valueHigh - view.valueLow);
  }
};

// A tangent handle of a selected key: on its right the segment it starts
// (m0), on its left the segment that reaches it (the previous key's m1).
struct Handle {
  KeyRef owner;   // the key whose segment the tangent belongs to
  bool reaches;   // m1 (the left handle), else m0
  // The handle's end on the screen.
  ImVec2 at;
  ImVec2 key;     // the key it hangs from, on the screen
};

// Gathers the selected keys of this curve that still exist. With more than MostHandledKeys of them
// it returns no handles at all. A handle sits one third of the segment's beats from its key,
// offset by a third of the tangent. So the tangent is taken over the whole segment, not per beat;
// the handle drag below inverts this.
std::vector<Handle> HandlesOf(const CurveEditor& editor, const Curve& curve, const KeyRef& curveRef,
                              const PlotFrame& plot) {
  std::vector<Handle> handles;
  std::vector<int32_t> keys;
  for (const KeyRef& key : editor.selected) {
    if (SameCurve(key, curveRef) && key.key >= 0 && key.key < int32_t(curve.keys.size())) keys.push_back(key.key);
  }
  if (keys.size() > MostHandledKeys) return handles;
  for (int32_t k : keys) {
    const CurveKey& key = curve.keys[size_t(k)];
    const ImVec2 keyAt(plot.X(key.time), plot.Y(key.value));
    KeyRef owner = curveRef;
    // The last key starts no segment, and a step key's segment has no tangents, so neither gets a
    // right handle.
    if (k + 1 < int32_t(curve.keys.size()) && !IsStep(key)) {
      const float length = curve.keys[size_t(k) + 1].time - key.time;
      owner.key = k;
      handles.push_back({owner, false, ImVec2(plot.X(key.time + length / 3), plot.Y(key.value + key.m0 / 3)), keyAt});
    }
    // The left handle shapes the previous key's segment, so it needs that key to be no step, and
    // its owner is k - 1.
    if (k > 0 && !IsStep(curve.keys[size_t(k) - 1])) {
      const CurveKey& before = curve.keys[size_t(k) - 1];
      const float length = key.time - before.time;
      owner.key = k - 1;
      handles.push_back({owner, true, ImVec2(plot.X(key.time - length / 3), plot.Y(key.value - before.m1 / 3)), keyAt});
    }
  }
  return handles;
}

float Distance(const ImVec2& a, const ImVec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A number for an axis label: short, whatever its size.
void AxisLabel(char* text, size_t size, double value) {
  std::snprintf(text, size, std::fabs(value) < 1e4 && (value == 0 || std::fabs(value) >= 1e-3) ? "%.3g" : "%.2e",
                value);
}

void DrawCurve(const Curve& curve, const PlotFrame& plot, float length, ImDrawList* draw) {
  // Evenly over what is in view, and at each key both its beat and just
  // after it, so that a step shows as the jump it is.
  std::vector<double> beats;
  // Beats are clamped to 0..length, so nothing is drawn outside the scene. When high is not above
  // low, no even samples are added, and every key fails the range test.
  const double low = std::max(0.0, plot.view.beatLow), high = std::min(double(length), plot.view.beatHigh);
  for (int i = 0; i <= PlotSamples && high > low; ++i) beats.push_back(low + (high - low) * i / PlotSamples);
  for (const CurveKey& key : curve.keys) {
    if (key.time < low || key.time > high) continue;
    beats.push_back(key.time);
    // The sample just after a key, once sorted, makes a step's jump a nearly vertical line instead
    // of a slope across the next interval.
    beats.push_back(std::nextafter(key.time, 1e30f));
  }
  std::sort(beats.begin(), beats.end());
  std::vector<ImVec2> line;
  line.reserve(beats.size());
  for (double beat : beats) line.push_back(ImVec2(plot.X(beat), plot.Y(CurveValue(curve, float(beat)))));
  if (line.size() > 1) draw->AddPolyline(line.data(), int(line.size()), IM_COL32(120, 200, 255, 255), 0, 1.5f);
}

// A kind of line is skipped when its step is not positive or its lines would fall under 5 pixels
// apart. With 16 beats over 320 pixels, a 0.25 grid (5 pixels) is drawn and a 0.125 grid is not.
// Where kinds coincide, their lines stack, so bars, every 4 beats, come out brightest.
void DrawGridAndAxis(const PlotFrame& plot, float length, float grid, ImDrawList* draw) {
  const ImVec2 far(plot.origin.x + plot.width, plot.origin.y + plot.height);
  // Beat lines: bars strong, beats fainter, the grid faintest, each drawn
  // only where they stay a few pixels apart.
  const double pixelsPerBeat = plot.width / (plot.view.beatHigh - plot.view.beatLow);
  const struct {
    double step;
    ImU32 colour;
  } lines[] = {{grid, IM_COL32(255, 255, 255, 14)}, {1, IM_COL32(255, 255, 255, 26)}, {4, IM_COL32(255, 255, 255, 48)}};
  for (const auto& kind : lines) {
    if (kind.step <= 0 || kind.step * pixelsPerBeat < 5) continue;
    // The first line is at the first multiple of the step at or after the view's start, never
    // before beat 0.
    const double first = std::ceil(std::max(0.0, plot.view.beatLow) / kind.step) * kind.step;
    for (double beat = first; beat <= std::min(double(length), plot.view.beatHigh); beat += kind.step) {
      draw->AddLine(ImVec2(plot.X(beat), plot.origin.y), ImVec2(plot.X(beat), far.y), kind.colour);
    }
  }
  // The value axis: its ends and, where it lies in view, zero.
  char text[32];
  const ImU32 label = IM_COL32(170, 170, 170, 255);
  AxisLabel(text, sizeof text, plot.view.valueHigh);
  draw->AddText(ImVec2(plot.origin.x + 2, plot.origin.y), label, text);
  AxisLabel(text, sizeof text, plot.view.valueLow);
  draw->AddText(ImVec2(plot.origin.x + 2, far.y - ImGui::GetTextLineHeight()), label, text);
  if (plot.view.valueLow < 0 && plot.view.valueHigh > 0) {
    const float y = plot.Y(0);
    draw->AddLine(ImVec2(plot.origin.x, y), ImVec2(far.x, y), IM_COL32(255, 255, 255, 40));
  }
}

// The plot of one component: drawing, then what the mouse does to it.
void CurvePlot(CurveEditor& editor, TimelineEdit& edit, const KeyRef& curveRef, double localBeat, float grid,
               float height, EditorFrame& frame) {
  // CurveOf gives null when the reference no longer resolves. The plot then lays out nothing, not
  // even its button.
  const Curve* found = CurveOf(edit, curveRef);
  if (!found) return;
  const float length = SceneLength(edit, curveRef.scene);
  const auto viewKey = std::make_tuple(curveRef.scene, curveRef.track, curveRef.component);
  // Views are kept per scene, track and component; operator[] adds an entry the first time a curve
  // is plotted.
  CurveView& stored = editor.views[viewKey];
  // Only the plot where the drag began goes on handling it; the others ignore the pointer until
  // release.
  const bool dragging = editor.drag != DragKind::None && SameCurve(editor.dragCurve, curveRef);

  PlotFrame plot;
  plot.origin = ImGui::GetCursorScreenPos();
  plot.width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  plot.height = height;
  // During a key, handle or box drag the view stays frozen at press time, so refitting to the
  // changing values does not move the plot under the pointer. A pan draws the stored view it
  // updates. A view that is not custom is refitted every frame.
  plot.view = dragging && editor.drag != DragKind::Pan ? editor.frozen : stored.custom ? stored
                                                                                         : FittedView(*found, length);
  // Both buttons activate the item, so a right press can start a pan.
  ImGui::InvisibleButton("plot", ImVec2(plot.width, plot.height),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const bool hovered = ImGui::IsItemHovered();
  const bool activated = ImGui::IsItemActivated();
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 mouse = io.MousePos;

  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 far(plot.origin.x + plot.width, plot.origin.y + plot.height);
  // Clipping keeps zoomed or panned curves and keys inside this plot's rectangle.
  draw->PushClipRect(plot.origin, far, true);
  draw->AddRectFilled(plot.origin, far, IM_COL32(25, 25, 30, 230));
  DrawGridAndAxis(plot, length, grid, draw);
  DrawCurve(*found, plot, length, draw);

  const std::vector<Handle> handles = HandlesOf(editor, *found, curveRef, plot);
  for (const Handle& handle : handles) {
    draw->AddLine(handle.key, handle.at, IM_COL32(255, 160, 60, 200));
    draw->AddCircle(handle.at, HandleRadius, IM_COL32(255, 160, 60, 255), 0, 1.5f);
  }
  const CurveKey* under = nullptr;
  KeyRef underRef = curveRef;
  for (size_t k = 0; k < found->keys.size(); ++k) {
    const CurveKey& key = found->keys[k];
    const ImVec2 at(plot.X(key.time), plot.Y(key.value));
    KeyRef ref = curveRef;
    ref.key = int32_t(k);
    const bool selected = IsSelected(editor, ref);
    const ImU32 colour = selected ? IM_COL32(255, 220, 60, 255) : IM_COL32(235, 235, 235, 255);
    if (IsStep(key)) {
      draw->AddRectFilled(ImVec2(at.x - KeyRadius, at.y - KeyRadius), ImVec2(at.x + KeyRadius, at.y + KeyRadius),
                          colour);
    } else {
      draw->AddCircleFilled(at, KeyRadius, colour);
    }
    if (selected) draw->AddCircle(at, KeyRadius + 2, IM_COL32(255, 220, 60, 255));
    // drawnKeys gets only keys whose centre lies in the plot and in the window's visible area.
    if (at.x >= plot.origin.x && at.x <= far.x && at.y >= plot.origin.y && at.y <= far.y &&
        ImGui::IsRectVisible(ImVec2(at.x - 1, at.y - 1), ImVec2(at.x + 1, at.y + 1))) {
      editor.drawnKeys.push_back({ref, at});
    }
    // The first key within GrabDistance wins, unless a later one lies within 2 pixels, so of
    // overlapping keys the one almost under the pointer is taken.
    if (hovered && Distance(mouse, at) <= GrabDistance && (!under || Distance(mouse, at) < 2)) {
      under = &key;
      underRef = ref;
    }
  }
  const float playhead = plot.X(localBeat);
  draw->AddLine(ImVec2(playhead, plot.origin.y), ImVec2(playhead, far.y), IM_COL32(255, 60, 60, 255));
  if (editor.drag == DragKind::Box && dragging) {
    draw->AddRectFilled(ImVec2(std::min(editor.boxX, mouse.x), std::min(editor.boxY, mouse.y)),
                        ImVec2(std::max(editor.boxX, mouse.x), std::max(editor.boxY, mouse.y)),
                        IM_COL32(255, 220, 60, 40));
  }
  draw->PopClipRect();

  if (hovered) {
    editor.current = curveRef;
    editor.hasCurrent = true;
  }
  // Ctrl and the wheel zoom around the pointer (the wheel alone scrolls
  // the curves); a double click fits again.
  if (hovered && io.KeyCtrl) ImGui::SetItemUsingMouseWheel();
  // Zooming keeps the point under the pointer fixed. With beats 0..10 and the pointer at 5, one
  // notch up (factor 0.8) gives 1..9. Shift zooms values instead of beats.
  if (hovered && io.KeyCtrl && io.MouseWheel != 0 && editor.drag == DragKind::None) {
    CurveView view = plot.view;
    const double factor = std::pow(ZoomStep, -double(io.MouseWheel));
    if (io.KeyShift) {
      const double at = plot.ValueAt(mouse.y);
      view.valueLow = at + (view.valueLow - at) * factor;
      view.valueHigh = at + (view.valueHigh - at) * factor;
    } else {
      const double at = plot.BeatAt(mouse.x);
      view.beatLow = at + (view.beatLow - at) * factor;
      view.beatHigh = at + (view.beatHigh - at) * factor;
    }
    view.custom = true;
    stored = view;
  }

  // A right press starts a pan from the current view and the press point. It returns so nothing
  // else acts on this frame.
  if (activated && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    editor.drag = DragKind::Pan;
    editor.dragCurve = curveRef;
    editor.frozen = plot.view;
    editor.boxX = mouse.x;
    editor.boxY = mouse.y;
    return;
  }
  // A double click on the background drops the custom view, so the next frame fits the curve
  // again.
  if (activated && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !under) {
    stored.custom = false;
    return;
  }
  // Records the press point and the beat and value under it, which every later frame of the drag
  // measures from.
  if (activated && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    editor.current = curveRef;
    editor.hasCurrent = true;
    editor.dragCurve = curveRef;
    editor.frozen = plot.view;
    editor.dragBeat = float(plot.BeatAt(mouse.x));
    editor.dragValue = float(plot.ValueAt(mouse.y));
    editor.boxX = mouse.x;
    editor.boxY = mouse.y;
    editor.moved = false;
    const Handle* grabbed = nullptr;
    // Handles win over keys; of several within reach, the last one listed is taken.
    for (const Handle& handle : handles) {
      if (Distance(mouse, handle.at) <= GrabDistance) grabbed = &handle;
    }
    // BeginChange opens one undo step, which each frame of the drag restores and rewrites.
    if (grabbed) {
      editor.drag = DragKind::Handle;
      editor.handleKey = grabbed->owner;
      editor.handleReaches = grabbed->reaches;
      BeginChange(edit);
    } else if (under) {
      // Shift toggles the key. A plain click on a selected key keeps the whole selection so it can
      // be dragged together. A key Shift just deselected starts no drag.
      if (io.KeyShift) {
        ToggleSelected(editor, underRef);
      } else if (!IsSelected(editor, underRef)) {
        editor.selected = {underRef};
      }
      editor.drag = IsSelected(editor, underRef) ? DragKind::Keys : DragKind::None;
      if (editor.drag == DragKind::Keys) BeginChange(edit);
    } else {
      // A background press is a box; if it never passes DragThreshold it ends as a click that
      // seeks.
      editor.drag = DragKind::Box;
    }
    return;
  }
  if (!dragging) return;

  // The button watched is the one that started the drag: right for a pan, left otherwise.
  const bool down = ImGui::IsMouseDown(editor.drag == DragKind::Pan ? ImGuiMouseButton_Right : ImGuiMouseButton_Left);
  // moved latches once the pointer leaves a 3-pixel square around the press, and stays set for the
  // rest of the drag.
  if (std::fabs(mouse.x - editor.boxX) > DragThreshold || std::fabs(mouse.y - editor.boxY) > DragThreshold) {
    editor.moved = true;
  }
  switch (editor.drag) {
    case DragKind::Pan: {
      // Panning starts from the frozen view and uses the total offset since the press, so nothing
      // accumulates. With 8 beats over 400 pixels, 100 pixels to the right shifts the view 2 beats
      // earlier. The content follows the pointer on both axes.
      CurveView view = editor.frozen;
      const double beats = double(mouse.x - editor.boxX) / plot.width * (view.beatHigh - view.beatLow);
      const double values = double(mouse.y - editor.boxY) / plot.height * (view.valueHigh - view.valueLow);
      view.beatLow -= beats;
      view.beatHigh -= beats;
      view.valueLow += values;
      view.valueHigh += values;
      view.custom = true;
      stored = view;
      break;
    }
    case DragKind::Keys:
      if (editor.moved) {
        // The keys go back to where they were at the press before the whole move is applied again,
        // so each frame's move does not compound with the last.
        RestoreChangeStart(edit);
        // By how far the pointer went, whatever moved the plot meanwhile.
        const float beats = float(double(mouse.x - editor.boxX) / plot.width * (plot.view.beatHigh - plot.view.beatLow));
        const float value =
            float(double(editor.boxY - mouse.y) / plot.height * (plot.view.valueHigh - plot.view.valueLow));
        // A drag that keeps to its column moves values only; Ctrl moves
        // beats off the grid.
        const bool sideways = std::fabs(mouse.x - editor.boxX) > DragThreshold;
        // The beat move snaps to the grid unless Ctrl is held. Screen y grows downward, so the
        // value offset is boxY minus mouse.y.
        MoveKeys(edit, editor.selected, sideways ? beats : 0, value, sideways && !io.KeyCtrl ? grid : 0);
        // The edit is repacked every frame of the drag; changed stays true once any frame set it.
        frame.changed = Repack(edit, frame.error) || frame.changed;
      }
      break;
    case DragKind::Handle:
      if (editor.moved) {
        RestoreChangeStart(edit);
        const Curve* curve = CurveOf(edit, editor.handleKey);
        if (curve && editor.handleKey.key + 1 < int32_t(curve->keys.size())) {
          const CurveKey& from = curve->keys[size_t(editor.handleKey.key)];
          const CurveKey& to = curve->keys[size_t(editor.handleKey.key) + 1];
          // The value under the pointer is the press value plus the vertical offset; only vertical
          // motion changes a tangent.
          const float at = editor.dragValue + float(double(editor.boxY - mouse.y) / plot.height *
                                                    (plot.view.valueHigh - plot.view.valueLow));
          // These invert the handle's placement: with the key at 1 and the pointer at value 2, m0
          // becomes 3. The left handle sets the owner's m1 from the next key's value the same way.
          const float m0 = editor.handleReaches ? from.m0 : 3 * (at - from.value);
          const float m1 = editor.handleReaches ? 3 * (to.value - at) : from.m1;
          SetTangents(edit, editor.handleKey, m0, m1);
          frame.changed = Repack(edit, frame.error) || frame.changed;
        }
      }
      break;
    default:
      break;
  }
  // While the button is held, the drag carries on next frame.
  if (down) return;

  // Let go.
  if (editor.drag == DragKind::Box) {
    // A click seeks to the pressed beat, clamped to the scene, and clears the selection unless
    // Shift is held.
    if (!editor.moved) {
      if (!io.KeyShift) editor.selected.clear();
      const double beat = std::clamp(double(editor.dragBeat), 0.0, double(length));
      frame.seekTo = beat;  // local; the caller adds the scene's start
    } else {
      if (!io.KeyShift) editor.selected.clear();
      const float x0 = std::min(editor.boxX, mouse.x), x1 = std::max(editor.boxX, mouse.x);
      const float y0 = std::min(editor.boxY, mouse.y), y1 = std::max(editor.boxY, mouse.y);
      for (size_t k = 0; k < found->keys.size(); ++k) {
        const float x = plot.X(found->keys[k].time), y = plot.Y(found->keys[k].value);
        KeyRef ref = curveRef;
        ref.key = int32_t(k);
        // A box adds every key inside it, with no duplicates. Shift keeps the keys already
        // selected.
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1 && !IsSelected(editor, ref)) editor.selected.push_back(ref);
      }
    }
  } else if (editor.drag == DragKind::Keys || editor.drag == DragKind::Handle) {
    // A moved drag ends its undo step and marks the frame finished. A click on a key restores the
    // start before ending, so the change is left empty.
    if (editor.moved) {
      frame.changed = EndChange(edit, frame.error) || frame.changed;
      frame.finished = true;
    } else {
      RestoreChangeStart(edit);
      std::string ignored;
      EndChange(edit, ignored);
    }
  }
  // Every release ends the drag, whatever kind it was.
  editor.drag = DragKind::None;
}

// Does no bounds checks: callers pass scene and track indices already checked against edit.
const char* TrackName(const TimelineEdit& edit, int32_t scene, int32_t track) {
  return edit.scenes[size_t(scene)].tracks[size_t(track)].name.c_str();
}

// One change made at once, packed, ending an undo step.
template <typename Edit>
void Change(TimelineEdit& edit, EditorFrame& frame, Edit&& change) {
  // When EndChange fails with an empty error, nothing is flagged; a non-empty error goes to the
  // frame.
  BeginChange(edit);
  change();
  std::string error;
  if (EndChange(edit, error)) {
    frame.changed = true;
    frame.finished = true;
  } else if (!error.empty()) {
    frame.error = error;
  }
}

// A number typed into a field labelled before it; true on Enter.
bool NumberField(const char* label, float& number, const char* format) {
  ImGui::TextUnformatted(label);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::CalcTextSize("-00000.00000").x);
  // The input's label is empty, so the pushed label is what keeps the fields' IDs apart.
  ImGui::PushID(label);
  const bool entered = ImGui::InputFloat("", &number, 0, 0, format, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::PopID();
  return entered;
}

// The selected key's numbers, typed in: its beat and value on one line,
// the tangents of the segment it starts on the next.
void SelectedKeyFields(CurveEditor& editor, TimelineEdit& edit, EditorFrame& frame) {
  // Fields are shown only for exactly one selected key; otherwise the view shows hints. The count
  // argument is unused by the empty-selection text.
  if (editor.selected.size() != 1) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled(editor.selected.empty()
                            ? "Click a key to select it (Shift adds), drag the background for a box."
                            : "%d keys selected: drag them, Delete removes, S toggles steps.",
                        int(editor.selected.size()));
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("Insert or I: a key at the playhead. Ctrl+wheel zooms, right-drag pans.");
    return;
  }
  const KeyRef key = editor.selected.front();
  const Curve* curve = CurveOf(edit, key);
  if (!curve || key.key >= int32_t(curve->keys.size())) return;
  // A copy, so the tangent fields below still read the values shown at the start of the frame
  // whatever the edits above did to the keys.
  const CurveKey shown = curve->keys[size_t(key.key)];
  // The last key starts no segment, so it has no step box and no tangents.
  const bool last = key.key + 1 == int32_t(curve->keys.size());
  ImGui::AlignTextToFramePadding();
  ImGui::Text("%s.%c key %d", TrackName(edit, key.scene, key.track), ComponentNames[key.component], key.key);
  float beat = shown.time, value = shown.value;
  ImGui::SameLine();
  if (NumberField("beat", beat, "%.4g")) Change(edit, frame, [&] { SetKeyBeat(edit, key, beat); });
  ImGui::SameLine();
  if (NumberField("value", value, "%.5g")) Change(edit, frame, [&] { SetKeyValue(edit, key, value); });
  if (last) {
    ImGui::TextDisabled("the curve's last key: it starts no segment");
    return;
  }
  bool step = IsStep(shown);
  if (ImGui::Checkbox("step", &step)) Change(edit, frame, [&] { ToggleStep(edit, {key}); });
  if (IsStep(shown)) return;
  float m0 = shown.m0, m1 = shown.m1;
  ImGui::SameLine();
  // Typing m0 keeps the m1 shown, and typing m1 keeps the m0 shown.
  if (NumberField("m0", m0, "%.4g")) Change(edit, frame, [&] { SetTangents(edit, key, m0, shown.m1); });
  ImGui::SameLine();
  if (NumberField("m1", m1, "%.4g")) Change(edit, frame, [&] { SetTangents(edit, key, shown.m0, m1); });
}

// Typed characters since the last frame that are not for a text field.
bool TypedCharacter(char wanted) {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.WantTextInput) return false;
  for (int i = 0; i < io.InputQueueCharacters.Size; ++i) {
    if (io.InputQueueCharacters[i] == ImWchar(wanted) || io.InputQueueCharacters[i] == ImWchar(wanted - 32)) {
      return true;
    }
  }
  return false;
}

void CurveKeys(CurveEditor& editor, TimelineEdit& edit, int32_t scene, double localBeat, EditorFrame& frame) {
  const ImGuiIO& io = ImGui::GetIO();
  // Ctrl is left alone, since Ctrl with the wheel zooms the plots.
  if (io.WantTextInput || io.KeyCtrl) return;
  if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) return;
  // A key is inserted at the playhead only into the current curve, and only when that curve is in
  // this scene.
  if ((OverlayKeyPressed(Key::Insert) || TypedCharacter('i')) && editor.hasCurrent && editor.current.scene == scene) {
    KeyRef added = editor.current;
    Change(edit, frame, [&] { added.key = InsertKey(edit, editor.current, float(localBeat)); });
    // The new key alone is selected, and only when InsertKey gave a non-negative index.
    if (added.key >= 0) editor.selected = {added};
  }
  if ((OverlayKeyPressed(Key::Delete) || OverlayKeyPressed(Key::Backspace)) && !editor.selected.empty()) {
    Change(edit, frame, [&] { DeleteKeys(edit, editor.selected); });
    // The selection is cleared after deletion, since its indices no longer name the same keys.
    editor.selected.clear();
  }
  if (TypedCharacter('s') && !editor.selected.empty()) {
    Change(edit, frame, [&] { ToggleStep(edit, editor.selected); });
  }
}

}  // namespace

// Drops selected keys whose curve or index is gone, for example after an undo. It also clears the
// current curve and any drag whose curve is gone. Both views call it first, so the indexing after
// it finds existing keys.
void KeepValidSelection(CurveEditor& editor, const TimelineEdit& edit) {
  const auto gone = [&edit](const KeyRef& key) {
    const Curve* curve = CurveOf(edit, key);
    return !curve || key.key < 0 || key.key >= int32_t(curve->keys.size());
  };
  editor.selected.erase(std::remove_if(editor.selected.begin(), editor.selected.end(), gone), editor.selected.end());
  if (editor.hasCurrent && !CurveOf(edit, editor.current)) editor.hasCurrent = false;
  if (editor.drag != DragKind::None && !CurveOf(edit, editor.dragCurve)) editor.drag = DragKind::None;
}

void CurvesTab(CurveEditor& editor, TimelineEdit& edit, int32_t scene, double sceneStart, double localBeat,
               float grid, const float (*values)[4], EditorFrame& frame) {
  if (scene < 0 || scene >= int32_t(edit.scenes.size())) return;
  KeepValidSelection(editor, edit);
  const SceneSource& source = edit.scenes[size_t(scene)];
  SelectedKeyFields(editor, edit, frame);
  ImGui::BeginChild("curves");
  CurveKeys(editor, edit, scene, localBeat, frame);
  const float valueWidth = ImGui::CalcTextSize("w -0000.000").x;
  const float plotHeight = 2.6f * ImGui::GetFrameHeight();
  for (int32_t t = 0; t < int32_t(source.tracks.size()); ++t) {
    ImGui::PushID(t);
    ImGui::TextColored(ImVec4(1.0f, 0.75f, 0.3f, 1), "%s", TrackName(edit, scene, t));
    for (int32_t c = 0; c < int32_t(source.tracks[size_t(t)].components.size()); ++c) {
      ImGui::PushID(c);
      // values holds the components' current values, indexed by track and component like the
      // scene's tracks.
      const double value = values[t][c];
      // A component with a single key is marked constant. The plot is then lifted a line so it
      // starts beside the value, not beside the note.
      const bool keyed = source.tracks[size_t(t)].components[size_t(c)].keys.size() > 1;
      ImGui::Text(std::fabs(value) < 10000 ? "%c %.3f" : "%c %.3g", ComponentNames[c], value);
      if (!keyed) ImGui::TextDisabled("  constant");
      ImGui::SameLine(valueWidth + ImGui::GetStyle().ItemSpacing.x);
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() - (keyed ? 0 : ImGui::GetTextLineHeightWithSpacing()));
      // The key index is 0 here; a plot uses only the scene, track and component.
      CurvePlot(editor, edit, KeyRef{scene, t, c, 0}, localBeat, grid, plotHeight, frame);
      ImGui::PopID();
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
  // The plot's seek is local to the scene; a non-negative seekTo is made absolute here.
  if (frame.seekTo >= 0) frame.seekTo += sceneStart;
}

void TrackerView(CurveEditor& editor, TimelineEdit& edit, int32_t scene, double sceneStart, double localBeat,
                 float grid, bool playing, EditorFrame& frame) {
  if (scene < 0 || scene >= int32_t(edit.scenes.size()) || grid <= 0) return;
  KeepValidSelection(editor, edit);
  const SceneSource& source = edit.scenes[size_t(scene)];
  const float length = SceneLength(edit, scene);
  // With a length of 16 and a grid of 0.25 this gives 65 rows, beats 0 to 16. The small epsilon
  // keeps a length a hair under a multiple of the grid from losing its last row.
  const int32_t rows = int32_t(std::floor(length / grid + 1e-4f)) + 1;
  std::vector<KeyRef> columns;
  for (int32_t t = 0; t < int32_t(source.tracks.size()); ++t) {
    // One column per component, track after track, in order.
    for (int32_t c = 0; c < int32_t(source.tracks[size_t(t)].components.size()); ++c) columns.push_back({scene, t, c, 0});
  }
  if (columns.empty()) {
    ImGui::TextDisabled("scene %d has no tracks", scene);
    return;
  }
  // The cursor is clamped again, since the scene, its length or the grid may have changed.
  editor.trackerRow = std::clamp(editor.trackerRow, 0, rows - 1);
  editor.trackerColumn = std::clamp(editor.trackerColumn, 0, int32_t(columns.size()) - 1);
  // Playing, the cursor follows the playhead.
  const int32_t playRow = std::clamp(int32_t(std::floor(localBeat / grid + 1e-4)), 0, rows - 1);
  bool scroll = false;
  // While playing, the cursor jumps only when the playhead enters a new row. followedRow is
  // updated even when stopped, so starting playback moves nothing until the row changes.
  if (playing && playRow != editor.followedRow) {
    editor.trackerRow = playRow;
    scroll = true;
  }
  editor.followedRow = playRow;

  ImGui::TextDisabled("arrows move, type a number and Enter to set a key, S steps, Delete removes%s%s",
                      editor.typed.empty() ? "" : "   typing: ", editor.typed.c_str());
  const ImGuiTableFlags flags = ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerV |
                                ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
  if (!ImGui::BeginTable("tracker", 1 + int(columns.size()), flags)) return;
  const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::GetIO().WantTextInput;
  // frame.takesKeys tells the caller whether the tracker is taking the keys this frame.
  frame.takesKeys = focused;
  // The beat column and the header row stay in place while scrolling.
  ImGui::TableSetupScrollFreeze(1, 1);
  ImGui::TableSetupColumn("beat");
  char header[64];
  for (const KeyRef& column : columns) {
    std::snprintf(header, sizeof header, "%s.%c", TrackName(edit, scene, column.track), ComponentNames[column.component]);
    ImGui::TableSetupColumn(header);
  }
  ImGui::TableHeadersRow();

  // The keys a row holds: those within half a grid step of its beat.
  const auto keyInRow = [&](const KeyRef& column, int32_t row) {
    const Curve* curve = CurveOf(edit, column);
    const float beat = float(row) * grid;
    for (size_t k = 0; curve && k < curve->keys.size(); ++k) {
      if (std::fabs(curve->keys[k].time - beat) < grid * 0.5f) return int32_t(k);
    }
    return int32_t(-1);
  };

  // Taken after the cursor has followed the playhead, so following alone does not seek.
  const int32_t oldRow = editor.trackerRow;
  if (focused) {
    const int32_t count = int32_t(columns.size());
    if (OverlayKeyPressed(Key::Down)) ++editor.trackerRow;
    if (OverlayKeyPressed(Key::Up)) --editor.trackerRow;
    if (OverlayKeyPressed(Key::PageDown)) editor.trackerRow += TrackerPageRows;
    if (OverlayKeyPressed(Key::PageUp)) editor.trackerRow -= TrackerPageRows;
    if (OverlayKeyPressed(Key::Right)) editor.trackerColumn = std::min(editor.trackerColumn + 1, count - 1);
    if (OverlayKeyPressed(Key::Left)) editor.trackerColumn = std::max(editor.trackerColumn - 1, 0);
    editor.trackerRow = std::clamp(editor.trackerRow, 0, rows - 1);
    const ImGuiIO& io = ImGui::GetIO();
    // Digits, '.', '-', 'e' and '+' build up a number. Backspace drops its last character and
    // Escape clears it.
    for (int i = 0; i < io.InputQueueCharacters.Size; ++i) {
      const ImWchar c = io.InputQueueCharacters[i];
      if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == '+') editor.typed += char(c);
    }
    const KeyRef column = columns[size_t(editor.trackerColumn)];
    const float rowBeat = float(editor.trackerRow) * grid;
    if (OverlayKeyPressed(Key::Backspace) && !editor.typed.empty()) editor.typed.pop_back();
    if (OverlayKeyPressed(Key::Escape)) editor.typed.clear();
    if (OverlayKeyPressed(Key::Enter) && !editor.typed.empty()) {
      char* end = nullptr;
      // The value is set only when strtof reads the whole text: "1.5e2" sets 150, while "-" or
      // "1e" sets nothing. Either way the typed text is cleared.
      const float value = std::strtof(editor.typed.c_str(), &end);
      // The row's beat is capped at the scene's length so the key stays inside the scene.
      if (end && *end == '\0') Change(edit, frame, [&] { SetValueAt(edit, column, std::min(rowBeat, length), value); });
      editor.typed.clear();
    }
    // Looked up after Enter's change, so Delete and S act on the keys as they now stand.
    const int32_t key = keyInRow(column, editor.trackerRow);
    KeyRef ref = column;
    ref.key = key;
    if (key >= 0 && OverlayKeyPressed(Key::Delete)) Change(edit, frame, [&] { DeleteKeys(edit, {ref}); });
    for (int i = 0; i < io.InputQueueCharacters.Size; ++i) {
      const ImWchar c = io.InputQueueCharacters[i];
      if ((c == 's' || c == 'S') && key >= 0) Change(edit, frame, [&] { ToggleStep(edit, {ref}); });
    }
  }
  // Any change of row seeks the playhead to that row's beat, made absolute, and scrolls to it.
  if (editor.trackerRow != oldRow) {
    frame.seekTo = sceneStart + double(editor.trackerRow) * grid;
    scroll = true;
  }
  const float rowHeight = ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().CellPadding.y;
  if (scroll) {
    // The view scrolls only when the row leaves the window minus two rows, and then puts the row
    // in the middle.
    const float top = ImGui::GetScrollY(), room = ImGui::GetWindowHeight() - 2 * rowHeight;
    const float y = float(editor.trackerRow) * rowHeight;
    if (y < top || y > top + room) ImGui::SetScrollY(std::max(0.0f, y - room * 0.5f));
  }

  ImGuiListClipper clipper;
  // Only visible rows are laid out; the given row height must match the rows drawn.
  clipper.Begin(rows, rowHeight);
  char cell[48];
  while (clipper.Step()) {
    for (int32_t row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      ImGui::TableNextRow();
      if (row == playRow) ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, IM_COL32(120, 40, 40, 160));
      ImGui::TableNextColumn();
      const float beat = float(row) * grid;
      if (std::fmod(beat, 4.0f) == 0) {
        ImGui::Text("%6.2f", beat);
      } else {
        ImGui::TextDisabled("%6.2f", beat);
      }
      for (int32_t c = 0; c < int32_t(columns.size()); ++c) {
        ImGui::TableNextColumn();
        if (row == editor.trackerRow && c == editor.trackerColumn) {
          ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, IM_COL32(200, 160, 40, 140));
        }
        const int32_t key = keyInRow(columns[size_t(c)], row);
        // Distinct for every cell while there are at most 64 columns.
        ImGui::PushID(row * 64 + c);
        if (key < 0) {
          ImGui::TextDisabled("   ·");
        } else {
          // keyInRow found a key here, so CurveOf resolves and the index exists.
          const CurveKey& shown = CurveOf(edit, columns[size_t(c)])->keys[size_t(key)];
          // A trailing " s" marks a step key.
          std::snprintf(cell, sizeof cell, std::fabs(shown.value) < 1e4 ? "%8.3f%s" : "%8.2g%s", double(shown.value),
                        IsStep(shown) ? " s" : "");
          ImGui::TextUnformatted(cell);
        }
        // A click puts the cursor there.
        if (ImGui::IsItemClicked()) {
          editor.trackerColumn = c;
          // A click seeks only when it moves the cursor to another row.
          if (editor.trackerRow != row) frame.seekTo = sceneStart + double(row) * grid;
          editor.trackerRow = row;
        }
        ImGui::PopID();
      }
    }
  }
  ImGui::EndTable();
}
