// The studio: development mode's overlay over the picture, in its window.
// A transport strip (the 408 beats with their scenes, the playhead, play,
// pause and loop, a scrub bar that seeks as the keys do), and beside the
// picture a panel of tabs: the current scene's tracks with their curves,
// its passes with their programs, targets, inputs and GPU times, any texture
// of the render graph, and the shader reload's news. F1 shows and hides it;
// it starts shown.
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

// Before the process ends: the studio's profiler is let go, so that only a
// run that asked for --profile reports one.
void CloseStudio(Studio* studio, Engine& engine);
