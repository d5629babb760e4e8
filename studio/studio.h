// The studio: development mode's overlay over the picture, in its window.
// A transport strip (the timeline with its scenes, the playhead, play and
// pause, a loop of any range drawn on it, the grid, the preview size, a
// scrub bar that seeks as the keys do), and a panel of tabs: the current
// scene's tracks as curves to edit, the same as a tracker, its passes with
// their programs, targets, inputs and GPU times, any texture of the render
// graph, and a log of what reloads, saves and edits did. Both windows move,
// resize and collapse, and keep their places while the program runs (a new
// window size lays them out again). F1 shows and hides the studio; it
// starts shown.
//
// Edits (curve_editor.h, timeline_edit.h) change the timeline the window
// holds; the caller hands it to playback (TakeStudioTimeline), so the next
// frame shows it. Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) undo and redo, Ctrl+S
// writes the timeline file whole, as --timeline-out writes it, or asks for a
// new file while the built-in timeline plays; the panel's title marks
// unsaved edits.
//
// It never draws into the picture: the frame is rendered, scaled into the
// window, and only then does the overlay draw, into the window alone.
// Hidden, it costs nothing: no ImGui frame, no GPU timing. Shown, it times
// every pass with the pass profiler (the run's own, with --profile), and the
// texture it shows is drawn through a program of its own, with its own
// sampler and framebuffers, every binding put back as it was: the next frame
// is the one it would have been.
//
// What it shows comes from studio_data.h; what it moves is the transport
// (transport.h), whose jumps the playback driver follows.
//
// Order of use: everything loaded, OpenStudio; each frame, BeforeStudioFrame
// before rendering, then, once the frame is rendered and presented
// (PresentFrame), DrawStudio, then the swap; NoteShaderReload and
// NoteShaderLine as the reload says something; CloseStudio at the end.
// Where the program is built without Dear ImGui (BEATMARCH_STUDIO off),
// OpenStudio returns null and every call with null does nothing.
#pragma once
#include <string>
#include <vector>

#include "platform/gl.h"
#include "platform/overlay.h"

struct Engine;
struct Playback;
struct Studio;

// Null, with the cause on stderr once when the overlay cannot start (the
// development mode goes on without it), or where there is no studio.
Studio* OpenStudio(Engine& engine);
void ToggleStudio(Studio* studio);
bool StudioShown(const Studio* studio);
// Brings the Targets tab forward on texture `texture` (an index into
// RenderState's Textures).
void ViewTexture(Studio* studio, int texture);

// Before the frame is rendered: the pass profiler on while shown, off while
// hidden (unless the run profiles anyway).
void BeforeStudioFrame(Studio* studio, Engine& engine);

// Into `framebuffer`, `width` x `height` (the window's drawable: 0 and its
// size), for the frame at `beat`, the frame rate as the title shows it.
void DrawStudio(Studio* studio, Engine& engine, Playback& playback, double beat, double framesPerSecond,
                GLuint framebuffer, int width, int height);

// What a reload of the shader folder did: `rebuilt` names the programs
// rebuilt ("program 13 (GradeMain)", empty when none), with `rebuiltPrograms`
// their numbers; `failedPrograms` the programs whose builds failed, with the
// compiler's lines traced to their files in `errors` (shown in red until
// those programs build again); `notes` the files refused.
struct ShaderNews {
  std::string rebuilt;
  std::vector<int> rebuiltPrograms;
  std::vector<int> failedPrograms;
  std::string keepsRunning;  // the line naming the failed programs that keep their previous build
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};
void NoteShaderReload(Studio* studio, const ShaderNews& news);
// Anything else the reload's guard said (a rebuild taken back).
void NoteShaderLine(Studio* studio, const std::string& line);
// The timeline file's state (--timeline): why its last save does not read,
// shown in red until a save that reads (an empty `problem`). Called every
// frame; the log takes only the changes.
void NoteTimeline(Studio* studio, const std::string& problem);

// The timeline the window's edits made, once after each edit (undo and redo
// included), for playback to play from then on; null when nothing changed.
// It stays valid until the next edit or CloseStudio. `firstSceneChanged`
// says whether the first scene, whose values the precalc frame draws the
// render-once images with, changed since the last one taken.
struct Timeline;
const Timeline* TakeStudioTimeline(Studio* studio, bool& firstSceneChanged);
// The file a save wrote since the last call ("" when none), for the file's
// watcher to take as read: the window's own save is not reloaded.
std::string TakeStudioSave(Studio* studio);
// True while the window holds edits not yet saved: a change of the file on
// disk must not replace them (NoteTimelineKept says so).
bool StudioHoldsEdits(const Studio* studio);
void NoteTimelineKept(Studio* studio);
// The timeline that plays was replaced from outside (a reload): the window
// edits it from now on.
void NoteTimelineReplaced(Studio* studio);
// Where Ctrl+S writes: the timeline file played ("" for the built-in one).
void SetStudioTimelineFile(Studio* studio, const std::string& path);
// True while the tracker view has the keyboard: the arrows and Page keys
// are its own, not the transport's.
bool StudioTakesNavigation(const Studio* studio);
// Input for a studio without a window (tests, the screenshot tool), as
// platform/overlay.h queues it; where the last frame drew a key of the
// Tracks tab's curves (false when it was not in sight); the tab brought
// forward at the next frame, by its name ("Tracks", "Tracker", "Passes",
// "Targets", "Log"; false for none of them).
void QueueStudioInput(Studio* studio, const OverlayInput& input);
bool StudioKeyOnScreen(const Studio* studio, int scene, int track, int component, int key, float& x, float& y);
bool SelectStudioTab(Studio* studio, const std::string& name);

// Before the process ends: the studio's profiler is let go, so that only a
// run that asked for --profile reports one.
void CloseStudio(Studio* studio, Engine& engine);
