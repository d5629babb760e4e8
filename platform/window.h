// The window side of the platform: display mode, a borderless full-screen (or
// plain) window with a double-buffered compatibility-profile OpenGL 4.2+
// context, the message pump, the Escape key and the other key presses, the
// millisecond clock and the buffer swap. SDL2 underneath; nothing else in the
// program includes SDL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Window;

struct WindowRequest {
  int width;
  int height;
  bool fullscreen;  // switch the display to width x height and cover it
};

// Null, with the cause in `error`, when there is no display or no OpenGL 4.2
// compatibility context.
Window* OpenWindow(const WindowRequest& request, std::string& error);
// The size in pixels of the drawable GL draws into: read once the context
// exists, and again whenever the window system resizes the window.
void ClientSize(Window* window, int& width, int& height);
void SwapWindow(Window* window);
// Drains the queue and notes size changes. True once the user has asked to quit: the window's close
// button, Ctrl+C or SIGTERM.
bool PumpMessages(Window* window);
// Escape is down now, or was pressed since the last query (unless the
// development overlay takes the keys).
bool EscapePressed(Window* window);
// Keys by what they are, as the keyboard's layout names them; what a key
// does is for the mode to say. Letters and digits by their characters.
enum class Key {
  Other, Escape, Space, Enter, Tab, Backspace,
  Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};
struct KeyPress {
  Key key;
  bool shift;
  bool control;
  bool alt;
};
// Every key pressed since the last call (key repeats included), in order;
// not those the development overlay takes for itself (platform/overlay.h).
std::vector<KeyPress> TakeKeyPresses(Window* window);
void SetWindowTitle(Window* window, const std::string& title);
// Milliseconds since the platform started, wrapping at 2^32.
uint32_t TickMilliseconds();
// The folder the program's own file lies in, with no separator at its end
// (but a root's); "" when the system cannot say. Needs no window.
std::string ProgramFolder();
// Closes the window and restores the display mode, for a start that fails
// after the window is open.
void CloseWindow(Window* window);
// Restores the display mode and ends the process with `code`.
[[noreturn]] void ExitProcess(Window* window, int code = 0);
