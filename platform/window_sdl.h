// For the platform's own SDL files only (window.cpp, overlay.cpp): the SDL
// window and GL context under a Window, and a listener that sees the
// window's events before the window notes them. Nothing above platform/
// includes this.
#pragma once
#include <SDL.h>

struct Window;

SDL_Window* SdlWindowOf(Window* window);
SDL_GLContext GlContextOf(Window* window);

// `see` gets every event the pump takes from the queue. While `takesKeys`
// says so, key presses are its own: none is noted, and Escape counts as
// neither pressed nor down.
struct EventListener {
  void (*see)(void* data, const SDL_Event& event) = nullptr;
  bool (*takesKeys)(void* data) = nullptr;
  void* data = nullptr;
};
// An empty listener ends listening.
void SetEventListener(Window* window, const EventListener& listener);
