// The development overlay's platform side: a Dear ImGui context that reads
// the window's mouse and keys (through SDL2) and draws its lists with OpenGL
// into the framebuffer bound for drawing; without a window (tests, or a
// picture drawn off screen) it is told its size and reads no input. What it
// shows is the caller's: between BeginOverlayFrame and EndOverlayFrame the
// caller makes ImGui calls of its own. It draws nothing by itself, and
// leaves the GL state as it found it, but for what it draws into the
// framebuffer bound.
//
// Order of use: in a current GL context, OpenOverlay once; SetOverlayShown
// as the overlay is shown and hidden; each frame it is shown,
// BeginOverlayFrame, the ImGui calls, EndOverlayFrame; CloseOverlay at the
// end. While it is shown, key presses ImGui takes for itself (a text field
// with focus) are not reported by the window as key presses, nor Escape as
// pressed.
//
// Built only where Dear ImGui is found (BEATMARCH_STUDIO in CMakeLists.txt).
#pragma once
#include <string>

#include "platform/window.h"

struct Overlay;
struct Window;

// `window` null: no input. Null, with the cause in `error`, when the GL
// side cannot start.
Overlay* OpenOverlay(Window* window, std::string& error);
void SetOverlayShown(Overlay* overlay, bool shown);
// `width` x `height`: the pixels of the framebuffer it will draw into.
void BeginOverlayFrame(Overlay* overlay, int width, int height);
void EndOverlayFrame(Overlay* overlay);
void CloseOverlay(Overlay* overlay);

// Between BeginOverlayFrame and EndOverlayFrame: whether `key` went down
// since the last frame (a held key repeats), as ImGui saw it.
bool OverlayKeyPressed(Key key);

// The input of an overlay without a window (tests drive the studio with
// it): queued, and given to ImGui at the next BeginOverlayFrame, in order.
// Positions are in the framebuffer's pixels; a key or button pressed and
// let go shows as pressed when both come in one frame.
enum class OverlayInputKind { MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Character };
struct OverlayInput {
  OverlayInputKind kind;
  float x = 0, y = 0;  // MouseMove: where; Wheel: y is the notches (up positive)
  int button = 0;      // MouseDown, MouseUp: 0 left, 1 right, 2 middle
  Key key = Key::Other;
  bool control = false, shift = false;  // held with a key or button
  unsigned character = 0;               // Character: a code point typed
};
void QueueOverlayInput(Overlay* overlay, const OverlayInput& input);
