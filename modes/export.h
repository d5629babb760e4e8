// Export: the demo rendered headless, frame k showing second k / fps exactly,
// into a folder of PNGs named by k (the parts of one export, rendered on
// several machines, merge into one folder) or into a video through ffmpeg
// with the music muxed in (modes/video_sink.h). It loads and replays as
// every mode does, but keeps its own loop over frame indices (export_plan.h)
// rather than a clock. Rendering, reading back and writing overlap: a
// writer thread encodes one frame while the next renders. Ctrl+C, SIGTERM or
// a closed terminal (SIGHUP) stops after the frame in hand; nothing
// half-written is left under a final name. A video into a device or pipe is
// streamed into it in place (an MP4 in fragments). A folder keeps the
// settings its frames were rendered with, and only complete frames count as
// present (modes/export_folder.h).
#pragma once
#include <cstdint>
#include <string>

struct Options;

// The shortest decimal that reads back as `beat`: 407.9999 stays 407.9999
// rather than rounding to 408 beside the 408 it is told from.
std::string BeatText(double beat);

// Empty when the export's output can be made; otherwise why not. A folder
// may exist (and be writable) or be made in a writable folder; a video's
// name must be writable as a file.
std::string ExportOutputProblem(const std::string& out);

// 0 when every frame of the selection (or of its shard) is written; 2 for a
// selection that holds no frame, or a folder that holds another export's
// frames or something other than frames in a frame's place (see
// modes/export_folder.h); 128 + the signal when stopped; 1 otherwise.
int RunExport(const Options& options);
