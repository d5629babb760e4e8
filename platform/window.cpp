#include "platform/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "platform/drawable_size.h"
#include "platform/window_sdl.h"

struct Window {
  SDL_Window* sdl = nullptr;
  SDL_GLContext context = nullptr;
  EventListener listener;
  bool escapePressed = false;
  std::vector<KeyPress> keyPresses;
  int drawableWidth = 0;
  int drawableHeight = 0;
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
#ifdef _WIN32
  return "windows";
#else
  std::string drivers;
  if (std::getenv("DISPLAY")) drivers += "x11,";
  if (std::getenv("WAYLAND_DISPLAY")) drivers += "wayland,";
  return drivers + "KMSDRM";
#endif
}

// The size of the drawable GL really draws into. SDL's own figure can be
// wrong: without a window manager, a full-screen window keeps the size it was
// created with while SDL reports the display's. The window system's GL
// binding (GLX on X11, EGL elsewhere) knows the truth.
void ReadDrawableSize(Window& window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool x11 = driver && std::strcmp(driver, "x11") == 0;
  if (!CurrentDrawableSize(x11, window.drawableWidth, window.drawableHeight)) {
    SDL_GL_GetDrawableSize(window.sdl, &window.drawableWidth, &window.drawableHeight);
  }
}

// Keys with a name; letters, digits and function keys come in runs.
const struct {
  SDL_Keycode symbol;
  Key key;
} NamedKeys[] = {
    {SDLK_ESCAPE, Key::Escape}, {SDLK_SPACE, Key::Space},       {SDLK_RETURN, Key::Enter},
    {SDLK_TAB, Key::Tab},       {SDLK_BACKSPACE, Key::Backspace}, {SDLK_LEFT, Key::Left},
    {SDLK_RIGHT, Key::Right},   {SDLK_UP, Key::Up},             {SDLK_DOWN, Key::Down},
    {SDLK_PAGEUP, Key::PageUp}, {SDLK_PAGEDOWN, Key::PageDown}, {SDLK_HOME, Key::Home},
    {SDLK_END, Key::End},       {SDLK_INSERT, Key::Insert},     {SDLK_DELETE, Key::Delete},
};
const struct {
  SDL_Keycode first;
  int count;
  Key key;  // of the first
} KeyRuns[] = {{SDLK_a, 26, Key::A}, {SDLK_0, 10, Key::Digit0}, {SDLK_F1, 12, Key::F1}};

Key KeyOf(SDL_Keycode symbol) {
  for (const auto& named : NamedKeys) {
    if (named.symbol == symbol) return named.key;
  }
  for (const auto& run : KeyRuns) {
    if (symbol >= run.first && symbol < run.first + run.count) return Key(int(run.key) + int(symbol - run.first));
  }
  return Key::Other;
}

// Presses nobody takes (the player asks only for Escape) are kept no longer
// than this many.
constexpr size_t MostKeptKeyPresses = 64;

void NoteKeyPress(Window& window, const SDL_Keysym& key) {
  if (window.keyPresses.size() >= MostKeptKeyPresses) window.keyPresses.erase(window.keyPresses.begin());
  window.keyPresses.push_back(
      {KeyOf(key.sym), (key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0, (key.mod & KMOD_ALT) != 0});
}

// The display mode a full-screen window gets: the asked size where the
// display offers it, else the closest larger mode, else the desktop's. The
// window is created at that size, so that it covers the screen even where
// nothing resizes it (no window manager); the picture, rendered at the asked
// size, is scaled into it.
SDL_DisplayMode FullScreenMode(int width, int height) {
  const SDL_DisplayMode wanted = {0, width, height, 0, nullptr};
  SDL_DisplayMode mode = {};
  if (SDL_GetClosestDisplayMode(0, &wanted, &mode)) return mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) return mode;
  return wanted;
}

bool KeysTaken(const Window& window) {
  return window.listener.takesKeys && window.listener.takesKeys(window.listener.data);
}

}  // namespace

SDL_Window* SdlWindowOf(Window* window) { return window->sdl; }

SDL_GLContext GlContextOf(Window* window) { return window->context; }

void SetEventListener(Window* window, const EventListener& listener) { window->listener = listener; }

Window* OpenWindow(const WindowRequest& request, std::string& error) {
  if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, DisplayDrivers().c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
#ifdef _WIN32
    const bool named = true;
#else
    const bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
#endif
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
  SDL_DisplayMode mode = {0, request.width, request.height, 0, nullptr};
  if (request.fullscreen) {
    flags |= SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS;
    mode = FullScreenMode(request.width, request.height);
  }
  auto* window = new Window;
  window->sdl = SDL_CreateWindow("beatmarch", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mode.w, mode.h, flags);
  if (!window->sdl) {
    error = SdlError("cannot open a window");
    SDL_Quit();
    delete window;
    return nullptr;
  }
  if (request.fullscreen) {
    SDL_SetWindowDisplayMode(window->sdl, &mode);
    SDL_ShowCursor(SDL_DISABLE);
  }
  if (!CreateContext(*window, error)) {
    SDL_Quit();
    delete window;
    return nullptr;
  }
  ReadDrawableSize(*window);
  return window;
}

void ClientSize(Window* window, int& width, int& height) {
  width = window->drawableWidth;
  height = window->drawableHeight;
}

void SwapWindow(Window* window) { SDL_GL_SwapWindow(window->sdl); }

bool PumpMessages(Window* window) {
  bool quit = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (window->listener.see) window->listener.see(window->listener.data, event);
    if (event.type == SDL_QUIT) quit = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ReadDrawableSize(*window);
    if (event.type != SDL_KEYDOWN || KeysTaken(*window)) continue;
    if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) window->escapePressed = true;
    NoteKeyPress(*window, event.key.keysym);
  }
  return quit;
}

std::vector<KeyPress> TakeKeyPresses(Window* window) {
  std::vector<KeyPress> presses;
  presses.swap(window->keyPresses);
  return presses;
}

void SetWindowTitle(Window* window, const std::string& title) { SDL_SetWindowTitle(window->sdl, title.c_str()); }

bool EscapePressed(Window* window) {
  const bool down = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE] != 0 && !KeysTaken(*window);
  const bool pressed = window->escapePressed;
  window->escapePressed = false;
  return down || pressed;
}

void CloseWindow(Window* window) {
  if (!window) return;
  SDL_GL_DeleteContext(window->context);
  SDL_DestroyWindow(window->sdl);
  SDL_Quit();
  delete window;
}

uint32_t TickMilliseconds() { return SDL_GetTicks(); }

std::string ProgramFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return "";
  std::string folder = base;
  SDL_free(base);
  // SDL ends it with the system's separator ("/usr/bin/", "C:\Games\").
  const bool root = folder.size() == 1 || (folder.size() == 3 && folder[1] == ':');
  if (!root && !folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

void ExitProcess(Window* window, int code) {
  // Unlike the process end on some systems, leaving without this would leave
  // the display in the demo's mode.
  if (window) SDL_Quit();
  std::_Exit(code);
}
