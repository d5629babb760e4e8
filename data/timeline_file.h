// The timeline as a TOML file that a person edits (docs/timeline.md): read
// into the packed tables with every check done before anything renders, and
// written back from any packed tables so that it reads in again to the same
// words.
//
// Reading builds the scenes as the authoring forms of timeline_builder.h do
// and packs them with PackTimeline, so the production written out reads back
// to the compiled-in tables word for word. Every refusal is one line,
// "FILE:LINE:COLUMN: scene N, track uFoo: what is wrong" with the parts that
// apply; the caller puts its own "beatmarch: " or tool name in front.
//
// It neither watches the file nor decides which timeline a mode plays, and
// it writes no file: TimelineText gives the text, the caller writes it where
// it must go. Reading is timeline_reader.cpp (what a scene's programs
// declare comes from data/glsl_uniforms.h), writing timeline_writer.cpp.
//
// Order of use: ReadTimelineFile (or ReadTimelineText for text in hand) into
// a PackedTimeline, then ViewOf (timeline_builder.h) for the Timeline the
// engine walks; keep the PackedTimeline alive and unchanged while that view
// is in use.
#pragma once
#include <cstdint>
#include <string>

#include "data/timeline_builder.h"
#include "timeline/timeline.h"

// A track's components, in the order a file gives them.
constexpr const char* TrackComponentNames[4] = {"x", "y", "z", "w"};

// Far above any hand-written timeline (the production's is about 60 KB), and
// small enough that reading one costs nothing noticeable.
constexpr int64_t TimelineFileByteLimit = int64_t(4) << 20;

// The last beat a timeline may reach. Beats and seconds travel as 32-bit
// floats (the engine's clock, the scene lookup, the export's frame beats);
// below 8192 one float step of a beat is at most 1/2048, a fifth of the
// beat's advance from one frame to the next at the fastest export rate
// (1000 frames per second at 146 beats per minute), so every frame still
// lands on a beat of its own and motion stays even. That is 56 minutes.
constexpr float MaxTimelineBeats = 8192.0f;

// Empty when `text` is a valid timeline, with `packed` filled; otherwise the
// one line that says what is wrong, and `packed` is left alone. `fileName`
// only names the text in that line.
//
// The scenes' pass lists are the production's, and a track may drive any
// float or vector uniform that a program of its scene's list declares (each
// of which the production has a name for: RegisterDeclaredUniforms).
std::string ReadTimelineText(const std::string& text, const std::string& fileName, const Production& production,
                             PackedTimeline& packed);

// The same for a file, read only when it is a regular file of at most
// TimelineFileByteLimit bytes; a missing file, a folder or a FIFO is refused
// with its own line.
std::string ReadTimelineFile(const std::string& path, const Production& production, PackedTimeline& packed);

// A timeline file read, with the view the engine walks. The view points into
// the tables: keep the struct where it was read into.
struct LoadedTimeline {
  PackedTimeline packed;
  Timeline view = {};
};
// ReadTimelineFile into `loaded`, and its view, whose names are the
// production's. On a problem `loaded` is left as it was.
std::string LoadTimelineFile(const std::string& path, const Production& production, LoadedTimeline& loaded);

// `timeline` as a timeline file: one scene after another, each under a
// comment line with its number, world and start beat, and its tracks in
// table order. Every float is printed in the shortest form that reads back
// to the same bits.
std::string TimelineText(const Timeline& timeline, const Production& production);
