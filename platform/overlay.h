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
