// The studio's editors of the timeline: the Tracks tab's curves and the
// tracker view, both over the edit model (timeline_edit.h). They draw with
// Dear ImGui inside the panel's current window and say what they did in an
// EditorFrame; the studio repacks, hands the timeline to playback, and
// seeks.
//
// The curves: every component of the scene's tracks as a plot with a value
// axis. A click on a key selects it (Shift adds or removes), a drag over
// the background selects the keys in its box, a click on the background
// seeks there. Selected keys drag in beat and value (beats snap to the
// grid; Ctrl held, they do not), a selected key's tangent handles drag its
// segments' m0 and m1. Ctrl and the wheel zoom the beats around the pointer
// (Ctrl, Shift and the wheel: the values), the right button pans, a double
// click fits the curve again. Keys: Insert (or I) sets a key at the playhead on the curve under
// the pointer (or the last one clicked), Delete removes the selection, S
// toggles steps; the selected key's numbers are typed in below the plots.
//
// The tracker: one row per grid step of the scene, one column per track
// component, a key's value in the row it falls in. The arrows move the
// cursor (the playhead follows its row); typing a number and Enter sets a
// key there, S toggles the key's step, Delete removes it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <imgui.h>

#include "studio/timeline_edit.h"

// What a frame of an editor asks of the studio.
struct EditorFrame {
  bool changed = false;      // the scenes changed: repack, play them
  bool finished = false;     // a change ended (an undo step was made)
  double seekTo = -1;        // a global beat to seek to, or -1
  std::string error;         // an edit that could not be packed
  bool takesKeys = false;    // the tracker has the keyboard: the transport must not see the arrows
};

// A curve's window onto its beats and values, once zoomed or panned.
struct CurveView {
  bool custom = false;
  double beatLow = 0, beatHigh = 1;
  double valueLow = 0, valueHigh = 1;
};

enum class DragKind { None, Keys, Handle, Box, Pan };

struct CurveEditor {
  std::vector<KeyRef> selected;
  KeyRef current;  // the curve last clicked (its key field unused)
  bool hasCurrent = false;
  std::map<std::tuple<int32_t, int32_t, int32_t>, CurveView> views;
  // A drag in progress, and the curve it began on.
  DragKind drag = DragKind::None;
  KeyRef dragCurve;
  KeyRef handleKey;  // the key whose segment's tangent a handle drags
  bool handleReaches = false;  // the m1 handle (reaching the next key), else m0
  float dragBeat = 0, dragValue = 0;  // where the pointer went down, in the curve's units
  float boxX = 0, boxY = 0;           // and on the screen
  CurveView frozen;                   // the view while a drag lasts
  bool moved = false;
  // The tracker's cursor and what is being typed.
  int32_t trackerRow = 0;
  int32_t trackerColumn = 0;
  std::string typed;
  int32_t followedRow = -1;
  // Where the last frame drew each key of the curves, on the screen (a
  // tool or a test finds a key to click by it).
  std::vector<std::pair<KeyRef, ImVec2>> drawnKeys;
};

// The Tracks tab's curves of `scene`; `localBeat` is the playhead,
// `values` the frame's track values.
void CurvesTab(CurveEditor& editor, TimelineEdit& edit, int32_t scene, double sceneStart, double localBeat,
               float grid, const float (*values)[4], EditorFrame& frame);
// The tracker view of `scene`; `playing` lets the cursor follow the
// playhead.
void TrackerView(CurveEditor& editor, TimelineEdit& edit, int32_t scene, double sceneStart, double localBeat,
                 float grid, bool playing, EditorFrame& frame);

// Keys of a scene that no longer exist after an undo or a reload are
// dropped from the selection.
void KeepValidSelection(CurveEditor& editor, const TimelineEdit& edit);
