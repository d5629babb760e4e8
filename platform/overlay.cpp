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
  bool anyDownSinceFrame = false;
  std::vector<SDL_Event> heldReleases;
  // Headless, ImGui's clock is ours, and its input what was queued.
  std::chrono::steady_clock::time_point lastFrame;
  std::vector<OverlayInput> queued;
  // Keys and buttons queued as let go in the frame they went down in:
  // released at the next frame.
  std::vector<OverlayInput> releaseNext;
};

namespace {

// The platform's keys as SDL's scancodes, which the SDL glue indexes ImGui's
// key states by.
const struct {
  Key key;
  SDL_Scancode code;
} ScanCodes[] = {
    {Key::Escape, SDL_SCANCODE_ESCAPE}, {Key::Space, SDL_SCANCODE_SPACE},       {Key::Enter, SDL_SCANCODE_RETURN},
    {Key::Tab, SDL_SCANCODE_TAB},       {Key::Backspace, SDL_SCANCODE_BACKSPACE}, {Key::Left, SDL_SCANCODE_LEFT},
    {Key::Right, SDL_SCANCODE_RIGHT},   {Key::Up, SDL_SCANCODE_UP},             {Key::Down, SDL_SCANCODE_DOWN},
    {Key::PageUp, SDL_SCANCODE_PAGEUP}, {Key::PageDown, SDL_SCANCODE_PAGEDOWN}, {Key::Home, SDL_SCANCODE_HOME},
    {Key::End, SDL_SCANCODE_END},       {Key::Insert, SDL_SCANCODE_INSERT},     {Key::Delete, SDL_SCANCODE_DELETE},
};

int ScanCodeOf(Key key) {
  for (const auto& entry : ScanCodes) {
    if (entry.key == key) return entry.code;
  }
  if (key >= Key::A && key <= Key::Z) return SDL_SCANCODE_A + (int(key) - int(Key::A));
  if (key >= Key::F1 && key <= Key::F12) return SDL_SCANCODE_F1 + (int(key) - int(Key::F1));
  if (key == Key::Digit0) return SDL_SCANCODE_0;
  if (key >= Key::Digit1 && key <= Key::Digit9) return SDL_SCANCODE_1 + (int(key) - int(Key::Digit1));
  return -1;
}

// What the SDL glue sets up when there is a window.
void MapKeys(ImGuiIO& io) {
  const struct {
    ImGuiKey imgui;
    Key key;
  } map[] = {{ImGuiKey_Tab, Key::Tab},         {ImGuiKey_LeftArrow, Key::Left},    {ImGuiKey_RightArrow, Key::Right},
             {ImGuiKey_UpArrow, Key::Up},       {ImGuiKey_DownArrow, Key::Down},    {ImGuiKey_PageUp, Key::PageUp},
             {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home},         {ImGuiKey_End, Key::End},
             {ImGuiKey_Insert, Key::Insert},     {ImGuiKey_Delete, Key::Delete},     {ImGuiKey_Backspace, Key::Backspace},
             {ImGuiKey_Space, Key::Space},       {ImGuiKey_Enter, Key::Enter},       {ImGuiKey_Escape, Key::Escape},
             {ImGuiKey_A, Key::A},               {ImGuiKey_C, Key::C},               {ImGuiKey_V, Key::V},
             {ImGuiKey_X, Key::X},               {ImGuiKey_Y, Key::Y},               {ImGuiKey_Z, Key::Z}};
  for (const auto& entry : map) io.KeyMap[entry.imgui] = ScanCodeOf(entry.key);
}

// The queued input, headless: every event in order, but a key or button
// that goes down and up in one frame is let go only at the next, so that
// the frame sees it pressed.
void ApplyQueuedInput(Overlay& overlay, ImGuiIO& io) {
  for (const OverlayInput& input : overlay.releaseNext) {
    if (input.kind == OverlayInputKind::MouseUp) io.MouseDown[input.button] = false;
    if (input.kind == OverlayInputKind::KeyUp) io.KeysDown[ScanCodeOf(input.key)] = false;
  }
  overlay.releaseNext.clear();
  io.MouseWheel = 0;
  std::vector<int> wentDown;
  for (const OverlayInput& input : overlay.queued) {
    const int key = input.kind == OverlayInputKind::KeyDown || input.kind == OverlayInputKind::KeyUp
                        ? ScanCodeOf(input.key) : -1;
    const int button = std::clamp(input.button, 0, 4);
    switch (input.kind) {
      case OverlayInputKind::MouseMove: io.MousePos = ImVec2(input.x, input.y); break;
      case OverlayInputKind::Wheel: io.MouseWheel += input.y; break;
      case OverlayInputKind::Character: io.AddInputCharacter(input.character); break;
      case OverlayInputKind::MouseDown:
        io.MouseDown[button] = true;
        wentDown.push_back(-1 - button);
        break;
      case OverlayInputKind::MouseUp:
        if (std::find(wentDown.begin(), wentDown.end(), -1 - button) != wentDown.end()) {
          overlay.releaseNext.push_back(input);
        } else {
          io.MouseDown[button] = false;
        }
        break;
      case OverlayInputKind::KeyDown:
        if (key < 0) break;
        io.KeysDown[key] = true;
        wentDown.push_back(key);
        break;
      case OverlayInputKind::KeyUp:
        if (key < 0) break;
        if (std::find(wentDown.begin(), wentDown.end(), key) != wentDown.end()) {
          overlay.releaseNext.push_back(input);
        } else {
          io.KeysDown[key] = false;
        }
        break;
    }
    io.KeyCtrl = input.control;
    io.KeyShift = input.shift;
  }
  overlay.queued.clear();
}

// The glue takes the modifiers from SDL's state when the event is handed
// on, which by then is the state after every event already queued: a Ctrl+S
// typed quickly would reach ImGui as a plain S. A key event carries the
// modifiers of its own moment: those are the ones.
void ProcessEvent(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
  ImGuiIO& io = ImGui::GetIO();
  const Uint16 mod = event.key.keysym.mod;
  io.KeyShift = (mod & KMOD_SHIFT) != 0;
  io.KeyCtrl = (mod & KMOD_CTRL) != 0;
  io.KeyAlt = (mod & KMOD_ALT) != 0;
}

// Hidden too, so that no key or button stays down that was let go meanwhile.
void SeeEvent(void* data, const SDL_Event& event) {
  Overlay& overlay = *static_cast<Overlay*>(data);
  const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
  const SDL_Scancode code = key ? event.key.keysym.scancode : SDL_SCANCODE_UNKNOWN;
  if (key && (code < 0 || code >= SDL_NUM_SCANCODES)) return;
  // Once a key went down in this frame, every key let go after it waits
  // too, so that a modifier held down with it (Ctrl of a quick Ctrl+S,
  // pressed a frame before) still holds when the frame sees the key.
  if (overlay.shown && event.type == SDL_KEYUP && (overlay.downSinceFrame[code] || overlay.anyDownSinceFrame)) {
    overlay.heldReleases.push_back(event);
    return;
  }
  if (event.type == SDL_KEYDOWN) overlay.downSinceFrame[code] = overlay.anyDownSinceFrame = true;
  ProcessEvent(event);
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
  if (window) {
    SetEventListener(window, {SeeEvent, TakesKeys, overlay});
  } else {
    MapKeys(io);
  }
  return overlay;
}

void SetOverlayShown(Overlay* overlay, bool shown) {
  overlay->shown = shown;
  overlay->anyDownSinceFrame = false;
  std::fill(std::begin(overlay->downSinceFrame), std::end(overlay->downSinceFrame), false);
  for (const SDL_Event& release : overlay->heldReleases) ProcessEvent(release);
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
    ApplyQueuedInput(*overlay, io);
  }
  overlay->lastFrame = now;
  // SDL's idea of the window's size can be wrong (see ReadDrawableSize in
  // window.cpp): the drawable's own size is the one to fill.
  io.DisplaySize = ImVec2(float(width) / io.DisplayFramebufferScale.x, float(height) / io.DisplayFramebufferScale.y);
  ImGui::NewFrame();
}

void EndOverlayFrame(Overlay* overlay) {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // The keys seen down in this frame are let go for the next, once the
  // frame is over: until then the modifiers held with them still hold.
  std::fill(std::begin(overlay->downSinceFrame), std::end(overlay->downSinceFrame), false);
  overlay->anyDownSinceFrame = false;
  for (const SDL_Event& release : overlay->heldReleases) ProcessEvent(release);
  overlay->heldReleases.clear();
}

bool OverlayKeyPressed(Key key) {
  const int code = ScanCodeOf(key);
  return code >= 0 && ImGui::IsKeyPressed(code);
}

void QueueOverlayInput(Overlay* overlay, const OverlayInput& input) { overlay->queued.push_back(input); }

void CloseOverlay(Overlay* overlay) {
  if (!overlay) return;
  if (overlay->window) SetEventListener(overlay->window, {});
  ImGui_ImplOpenGL3_Shutdown();
  if (overlay->window) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  delete overlay;
}
