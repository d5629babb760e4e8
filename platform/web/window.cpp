// The browser's side of platform/window.h: the page's canvas with a WebGL2
// context instead of a window. The page shows the canvas scaled to the
// browser window (or the screen, in full screen); its drawing buffer keeps
// the render size, so the picture is always drawn straight into it.
#include "platform/window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/gl.h"

struct Window {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  int width = 0;
  int height = 0;
  bool escape = false;
};

namespace {

constexpr const char* Canvas = "#canvas";

// Rendering into RGBA32F targets and filtering them linearly are extensions
// in WebGL2; every browser with a GPU made this decade has both.
constexpr const char* RequiredExtensions[] = {"EXT_color_buffer_float", "OES_texture_float_linear"};

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* data) {
  if (std::strcmp(event->key, "Escape") != 0) return EM_FALSE;
  static_cast<Window*>(data)->escape = true;
  return EM_TRUE;
}

// In full screen the browser takes Escape for itself and leaves full screen:
// leaving it ends the demo the same way.
EM_BOOL OnFullscreenChange(int, const EmscriptenFullscreenChangeEvent* event, void* data) {
  if (!event->isFullscreen) static_cast<Window*>(data)->escape = true;
  return EM_FALSE;
}

}  // namespace

Window* OpenWindow(const WindowRequest& request, std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  // A still frame (?frame=) must stay readable after the browser shows it.
  attributes.preserveDrawingBuffer = request.fullscreen ? EM_FALSE : EM_TRUE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  emscripten_set_canvas_element_size(Canvas, request.width, request.height);
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(Canvas, &attributes);
  if (context <= 0) {
    error = "this browser offers no WebGL2 context";
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  for (const char* extension : RequiredExtensions) {
    if (!emscripten_webgl_enable_extension(context, extension)) {
      emscripten_webgl_destroy_context(context);
      error = std::string("this browser's WebGL2 lacks ") + extension + ", which the demo's float render targets need";
      return nullptr;
    }
  }
  Window* window = new Window{context, request.width, request.height};
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, window, EM_FALSE, OnKeyDown);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, window, EM_FALSE, OnFullscreenChange);
  return window;
}

void ClientSize(Window* window, int& width, int& height) {
  width = window->width;
  height = window->height;
}

// The browser shows the canvas when the frame's callback returns.
void SwapWindow(Window*) {}

// A page is closed by the browser, never asked.
bool PumpMessages(Window*) { return false; }

bool EscapePressed(Window* window) {
  const bool pressed = window->escape;
  window->escape = false;
  return pressed;
}

uint32_t TickMilliseconds() { return uint32_t(uint64_t(emscripten_get_now())); }

void CloseWindow(Window* window) {
  if (!window) return;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, nullptr);
  emscripten_webgl_destroy_context(window->context);
  delete window;
}

void ExitProcess(Window* window, int code) {
  CloseWindow(window);
  emscripten_cancel_main_loop();
  emscripten_force_exit(code);
}
