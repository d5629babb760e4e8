// The window side of the platform: display mode, a borderless full-screen (or
// plain) window with a double-buffered compatibility-profile OpenGL 4.2+
// context, the message pump, the Escape key, the millisecond clock and the
// buffer swap. SDL2 underneath; nothing else in the program includes SDL.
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
// Escape is down now, or was pressed since the last query.
bool EscapePressed(Window* window);
// The keys the development mode answers; the window keeps the presses of
// these (key repeats included) until they are taken.
enum class Key { Space, Left, Right, PageUp, PageDown, Home, L };
struct KeyPress {
  Key key;
  bool shift;
};
std::vector<KeyPress> TakeKeyPresses(Window* window);
void SetWindowTitle(Window* window, const std::string& title);
// Milliseconds since the platform started, wrapping at 2^32.
uint32_t TickMilliseconds();
// Closes the window and restores the display mode, for a start that fails
// after the window is open.
void CloseWindow(Window* window);
// Restores the display mode and ends the process with `code`.
[[noreturn]] void ExitProcess(Window* window, int code = 0);
