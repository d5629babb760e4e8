#include "platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

struct Window {
  SDL_Window* sdl = nullptr;
  SDL_GLContext context = nullptr;
  bool escapePressed = false;
};

namespace {

constexpr int RequiredGlVersion = 42;  // epoxy's encoding of 4.2

std::string SdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

bool CreateContext(Window& window, std::string& error) {
  window.context = SDL_GL_CreateContext(window.sdl);
  if (!window.context) {
    error = SdlError("no OpenGL 4.2 compatibility context") + "; update Mesa or use a GPU driver";
    return false;
  }
  SDL_GL_MakeCurrent(window.sdl, window.context);
  const int version = epoxy_gl_version();
  if (!epoxy_is_desktop_gl() || version < RequiredGlVersion) {
    error = "no OpenGL 4.2 context: the driver offers " + std::to_string(version / 10) + "." +
            std::to_string(version % 10) + "; update Mesa or use a GPU driver";
    return false;
  }
  return true;
}

// The video drivers worth trying: those whose display the environment names,
// and the console's. Probing the others only prints their complaints, and
// SDL's last resorts draw nowhere: the demo would play to no one.
std::string DisplayDrivers() {
  std::string drivers;
  if (std::getenv("DISPLAY")) drivers += "x11,";
  if (std::getenv("WAYLAND_DISPLAY")) drivers += "wayland,";
  return drivers + "KMSDRM";
}

}  // namespace

Window* OpenWindow(const WindowRequest& request, std::string& error) {
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, DisplayDrivers().c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    const bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    error = (named ? SdlError("no display") : std::string("no display: DISPLAY and WAYLAND_DISPLAY are not set")) +
            "; --frame renders without one";
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // No pass uses depth, stencil or accumulation.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (request.fullscreen) flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
  auto* window = new Window;
  window->sdl = SDL_CreateWindow("beatmarch", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                                 request.height, flags);
  if (!window->sdl) {
    error = SdlError("cannot open a window");
    SDL_Quit();
    delete window;
    return nullptr;
  }
  if (request.fullscreen) {
    SDL_DisplayMode mode = {};
    mode.w = request.width;
    mode.h = request.height;
    SDL_SetWindowDisplayMode(window->sdl, &mode);
    SDL_ShowCursor(SDL_DISABLE);
  }
  if (!CreateContext(*window, error)) {
    SDL_Quit();
    delete window;
    return nullptr;
  }
  return window;
}

void ClientSize(Window* window, int& width, int& height) { SDL_GL_GetDrawableSize(window->sdl, &width, &height); }

void SwapWindow(Window* window) { SDL_GL_SwapWindow(window->sdl); }

bool PumpMessages(Window* window) {
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) quit = true;
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) window->escapePressed = true;
  }
  return quit;
}

bool EscapePressed(Window* window) {
  const bool down = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE] != 0;
  const bool pressed = window->escapePressed;
  window->escapePressed = false;
  return down || pressed;
}

uint32_t TickMilliseconds() { return SDL_GetTicks(); }

void ExitProcess(Window* window) {
  // Unlike the process end on some systems, leaving without this would leave
  // the display in the demo's mode.
  if (window) SDL_Quit();
  std::_Exit(0);
}
