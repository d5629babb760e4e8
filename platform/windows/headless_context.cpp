#include <SDL.h>

#include <string>

#include "platform/headless.h"

namespace {

constexpr int RequiredGlVersion = 42;

}  // namespace

// Windows has no surfaceless GL: every WGL context belongs to a window's
// device context. A hidden window serves; nothing is ever drawn into it, the
// screen framebuffer being off-screen. Window and context live as long as
// the process, as the EGL context does on Linux.
bool CreateHeadlessContext(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no window system for an OpenGL context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("beatmarch", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    error = std::string("cannot make a hidden window for an OpenGL context: ") + SDL_GetError();
    return false;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
    error = std::string("no OpenGL 4.2 compatibility context (") + SDL_GetError() +
            "); update the graphics driver";
    return false;
  }
  if (epoxy_gl_version() < RequiredGlVersion) {
    error = "no OpenGL 4.2 context: the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  return true;
}
