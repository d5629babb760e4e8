// The page around the canvas, for the browser build's entry point: the
// parameters in its address, its title, which of its screens shows over the
// canvas, the figures it keeps in `window.beatmarch` for anyone watching
// (state, frames, beat, loadMs, firstFrameMs), full screen, and the calls
// back into the demo on every display frame and on a click.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The query's name=value pairs in order, decoded ("%20" and "+" are spaces).
std::vector<std::pair<std::string, std::string>> PageParameters();

// Fetches the file at `path`, a path inside the page's folder ("a/b.glsl",
// with no "." or ".." part), from the server that served the page into the
// module's file system, where `path` then names it: the file system's
// working folder stands for the page's. `done` is called once, later, with
// `path` and FetchedStatus when the file is there, or else the HTTP status
// the server gave (0 when none answered, or the answer broke off).
constexpr int FetchedStatus = 200;
void FetchPageFile(const std::string& path, void (*done)(void* data, const std::string& path, int status),
                   void* data);

// The page's title and messages end at a NUL, as C strings do: a value
// from the address is escaped before it is shown.
void SetPageTitle(const std::string& title);
// The same, once what was drawn in this display frame is on screen: at the
// browser's next animation frame, which comes only after this one has been
// presented. A screenshot taken on the title then holds the picture.
void SetPageTitleOnceShown(const std::string& title);

// What the page shows over the canvas; also window.beatmarch.state.
enum class PageScreen {
  Loading,  // the canvas: the demo draws its own loading bar
  Ready,    // "click to start"
  Playing,  // the canvas alone, scaled to the window
  Ended,    // "play again"
  Still,    // a single frame at its exact size at the top left, nothing else
  Error,    // `message`, and the state 'error'
};
void ShowPageScreen(PageScreen screen, const std::string& message = "");

// window.beatmarch.frames and .beat.
void ReportPlayback(int frames, double beat);
// window.beatmarch[name] = milliseconds (loadMs, firstFrameMs).
void ReportMilliseconds(const char* name, double milliseconds);

// Milliseconds since the page started loading.
double PageMilliseconds();

// Full screen needs the user's gesture: call it from the click callback.
void RequestFullscreen();
void ExitFullscreen();

// `frame` runs once per display frame from now on, `click` on every click
// anywhere on the page (a user gesture: sound and full screen may start).
void RunEveryFrame(void (*frame)(void*), void* data);
void StopFrames();
void OnClick(void (*click)(void*), void* data);
