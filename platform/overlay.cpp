#include "platform/overlay.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <iterator>
#include <vector>

#include "platform/window_sdl.h"

struct Overlay {
  Window* window = nullptr;
  bool shown = false;
  // This version of the SDL glue sets a key's state as each event comes, so
  // a key pressed and let go between two frames (a quick press, or any at a
  // few frames a second) would never be seen down: its release waits for
  // the next frame.
  bool downSinceFrame[SDL_NUM_SCANCODES] = {};
  std::vector<SDL_Event> heldReleases;
  // Headless, ImGui's clock is ours.
  std::chrono::steady_clock::time_point lastFrame;
};

namespace {

// Hidden too, so that no key or button stays down that was let go meanwhile.
void SeeEvent(void* data, const SDL_Event& event) {
  Overlay& overlay = *static_cast<Overlay*>(data);
  const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
  const SDL_Scancode code = key ? event.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
  if (key && (code < 0 || code >= SDL_NUM_SCANCODES)) return;
  if (overlay.shown && event.type == SDL_KEYUP && overlay.downSinceFrame[code]) {
    overlay.heldReleases.push_back(event);
    return;
  }
  if (event.type == SDL_KEYDOWN) overlay.downSinceFrame[code] = true;
  ImGui_ImplSDL2_ProcessEvent(&event);
}

// A text field with focus takes the keys; nothing else of ImGui's does.
bool TakesKeys(void* data) {
  const Overlay& overlay = *static_cast<Overlay*>(data);
  return overlay.shown && ImGui::GetIO().WantTextInput;
}

}  // namespace

Overlay* OpenOverlay(Window* window, std::string& error) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Nothing is written to the working folder.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  auto* overlay = new Overlay;
  overlay->window = window;
  overlay->lastFrame = std::chrono::steady_clock::now();
  if (window && !ImGui_ImplSDL2_InitForOpenGL(SdlWindowOf(window), GlContextOf(window))) {
    error = "the overlay cannot read the window's input";
    ImGui::DestroyContext();
    delete overlay;
    return nullptr;
  }
  if (!ImGui_ImplOpenGL3_Init()) {
    error = "the overlay cannot draw with this OpenGL";
    if (window) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    delete overlay;
    return nullptr;
  }
  if (window) SetEventListener(window, {SeeEvent, TakesKeys, overlay});
  return overlay;
}

void SetOverlayShown(Overlay* overlay, bool shown) {
  overlay->shown = shown;
  for (const SDL_Event& release : overlay->heldReleases) ImGui_ImplSDL2_ProcessEvent(&release);
  overlay->heldReleases.clear();
}

void BeginOverlayFrame(Overlay* overlay, int width, int height) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  const auto now = std::chrono::steady_clock::now();
  if (overlay->window) {
    ImGui_ImplSDL2_NewFrame();
    // The glue reads the pointer's position on the screen, which SDL keeps
    // up to date on X11 only from XInput2's raw motion: synthetic input and
    // some remote displays never send it. The window's own motion events
    // always come.
    if (io.MousePos.x > -FLT_MAX) {
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      io.MousePos = ImVec2(float(x), float(y));
    }
  } else {
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = std::max(1e-4f, std::chrono::duration<float>(now - overlay->lastFrame).count());
  }
  overlay->lastFrame = now;
  // SDL's idea of the window's size can be wrong (see ReadDrawableSize in
  // window.cpp): the drawable's own size is the one to fill.
  io.DisplaySize = ImVec2(float(width) / io.DisplayFramebufferScale.x, float(height) / io.DisplayFramebufferScale.y);
  ImGui::NewFrame();
  // The keys seen down in this frame are let go for the next.
  std::fill(std::begin(overlay->downSinceFrame), std::end(overlay->downSinceFrame), false);
  for (const SDL_Event& release : overlay->heldReleases) ImGui_ImplSDL2_ProcessEvent(&release);
  overlay->heldReleases.clear();
}

void EndOverlayFrame(Overlay*) {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void CloseOverlay(Overlay* overlay) {
  if (!overlay) return;
  if (overlay->window) SetEventListener(overlay->window, {});
  ImGui_ImplOpenGL3_Shutdown();
  if (overlay->window) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  delete overlay;
}
