/*
 * Connects the demo's C++ entry point to the browser page. Small JavaScript pieces read the query,
 * set the title, switch the page's screen and record figures on window.beatmarch, while Emscripten
 * calls fetch files, run the frame loop and take clicks. Query values are percent-decoded here,
 * and fetched paths are escaped into relative addresses. Fetches and the click callback carry the
 * caller's function and pointer in heap or static records, because the browser calls back after
 * the requesting call has returned.
 */
#include "platform/web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Returns a buffer from _malloc that the caller must free. It holds the query without its leading
// "?", or an empty string when there is none.
EM_JS(char*, QueryText, (), {
  const text = location.search.startsWith('?') ? location.search.substring(1) : location.search;
  const length = lengthBytesUTF8(text) + 1;
  const buffer = _malloc(length);
  stringToUTF8(text, buffer, length);
  return buffer;
});

EM_JS(void, SetTitle, (const char* title), { document.title = UTF8ToString(title); });

// The text is copied now, because the C string may be gone by the time the animation frame
// arrives.
EM_JS(void, SetTitleNextFrame, (const char* title), {
  const text = UTF8ToString(title);
  requestAnimationFrame(() => { document.title = text; });
});

EM_JS(void, ShowScreen, (const char* screen, const char* message), {
  const name = UTF8ToString(screen);
  window.beatmarch = window.beatmarch || {};
  window.beatmarch.state = name;
  document.body.dataset.screen = name;
  const text = document.getElementById('message');
  if (text) text.textContent = UTF8ToString(message);
});

EM_JS(void, SetFigure, (const char* name, double value), {
  window.beatmarch = window.beatmarch || {};
  window.beatmarch[UTF8ToString(name)] = value;
});

// A refused request (for example, one made outside a user gesture) is swallowed, so no unhandled
// rejection reaches the console.
EM_JS(void, EnterFullscreen, (), {
  const page = document.documentElement;
  if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
});

EM_JS(void, LeaveFullscreen, (), {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
});

// Indexed by int(PageScreen), so the order must match the enum's: Loading is 0 and Error is 5.
const char* const ScreenNames[] = {"loading", "ready", "playing", "ended", "still", "error"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For example, "a%20b+c" becomes "a b c". A "%" without two hex digits after it, such as "50%" or
// "%zz", is kept as it stands.
std::string Decoded(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      result += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      result += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

// The address of a path in the page's folder: every byte that could end
// the path or change what it means ("?", "#", "%", spaces) is escaped, so
// that the address stays a path relative to the page's.
std::string AddressOf(const std::string& path) {
  std::string address;
  for (const char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      address += c;
    } else {
      // Three characters and a NUL: 0x23 ("#") becomes "%23".
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      address += escaped;
    }
  }
  return address;
}

// Fetched files land in a folder of their own, made the working folder once:
// a production folder named like the file system's own (dev, tmp) stays
// apart from those.
void EnterFetchFolder() {
  static bool entered = false;
  if (entered) return;
  mkdir("/page", 0755);
  chdir("/page");
  entered = true;
}

struct Fetch {
  std::string path;
  void (*done)(void*, const std::string&, int);
  void* data;
};

// The Fetch record was allocated in FetchPageFile, and it is freed here or in OnFetchFailed,
// whichever the browser calls.
void OnFetched(unsigned, void* data, const char*) {
  Fetch* fetch = static_cast<Fetch*>(data);
  fetch->done(fetch->data, fetch->path, FetchedStatus);
  delete fetch;
}

void OnFetchFailed(unsigned, void* data, int status) {
  Fetch* fetch = static_cast<Fetch*>(data);
  // A transfer broken off after a good answer is no file either.
  fetch->done(fetch->data, fetch->path, status == FetchedStatus ? 0 : status);
  delete fetch;
}

struct Callback {
  void (*function)(void*);
  void* data;
};

EM_BOOL OnPageClick(int, const EmscriptenMouseEvent*, void* data) {
  const Callback* callback = static_cast<const Callback*>(data);
  callback->function(callback->data);
  // The event is not consumed, so the page's own handling of the click goes on.
  return EM_FALSE;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PageParameters() {
  char* raw = QueryText();
  const std::string query = raw;
  free(raw);
  std::vector<std::pair<std::string, std::string>> parameters;
  // The bound is inclusive so that the text after the last "&" is read. Empty pairs are skipped,
  // so "a=1&&b" gives (a,1) and (b,"").
  for (size_t start = 0; start <= query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const size_t equals = pair.find('=');
      parameters.emplace_back(Decoded(pair.substr(0, equals)),
                              equals == std::string::npos ? "" : Decoded(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
  return parameters;
}

void FetchPageFile(const std::string& path, void (*done)(void* data, const std::string& path, int status),
                   void* data) {
  EnterFetchFolder();
  // The file is written under the path relative to /page, the working folder, and the escaped form
  // is only the address requested from the server.
  emscripten_async_wget2(AddressOf(path).c_str(), path.c_str(), "GET", "", new Fetch{path, done, data}, OnFetched,
                         OnFetchFailed, nullptr);
}

void SetPageTitle(const std::string& title) { SetTitle(title.c_str()); }

void SetPageTitleOnceShown(const std::string& title) { SetTitleNextFrame(title.c_str()); }

void ShowPageScreen(PageScreen screen, const std::string& message) {
  ShowScreen(ScreenNames[int(screen)], message.c_str());
}

void ReportPlayback(int frames, double beat) {
  SetFigure("frames", frames);
  SetFigure("beat", beat);
}

void ReportMilliseconds(const char* name, double milliseconds) { SetFigure(name, milliseconds); }

double PageMilliseconds() { return emscripten_get_now(); }

void RequestFullscreen() { EnterFullscreen(); }

void ExitFullscreen() { LeaveFullscreen(); }

// A rate of 0 follows the browser's animation frames. Passing false lets this call return instead
// of unwinding the caller.
void RunEveryFrame(void (*frame)(void*), void* data) { emscripten_set_main_loop_arg(frame, data, 0, EM_FALSE); }

void StopFrames() { emscripten_cancel_main_loop(); }

void OnClick(void (*click)(void*), void* data) {
  // Kept for the page's life, as the click callback is.
  static Callback callback;
  // A later call overwrites this single record and registers again, so only the latest click
  // handler stays.
  callback = {click, data};
  emscripten_set_click_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &callback, EM_TRUE, OnPageClick);
}
