// Export: the demo rendered headless, frame k showing second k / fps exactly,
// into a folder of PNGs named by k (the parts of one export, rendered on
// several machines, merge into one folder) or into a video through ffmpeg
// with the music muxed in. Rendering, reading back and writing overlap: a
// writer thread encodes one frame while the next renders. Ctrl+C or SIGTERM
// stops after the frame in hand; nothing half-written is left under a final
// name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Options;
struct FrameRange;

// The file name of frame k in an export folder: "000123.png".
std::string FrameFileName(int64_t k);

// Empty when the export's output can be made; otherwise why not. A folder
// may exist (and be writable) or be made in a writable folder; a video's
// name must be writable as a file.
std::string ExportOutputProblem(const std::string& out);

// The ffmpeg command that encodes `frames` of raw RGBA from standard input
// into `path` (`container` "mp4" or "matroska"), with `music` from the first
// frame's second when it is not empty.
std::vector<std::string> EncoderCommand(const Options& options, const FrameRange& frames, const std::string& music,
                                        const std::string& container, const std::string& path);

// 0 when every frame of the selection (or of its shard) is written; 2 for a
// selection that holds no frame; 128 + the signal when stopped; 1 otherwise.
int RunExport(const Options& options);
