/*
 * Renders a beat range headless at a fixed frame rate. The frames go either as numbered PNGs into
 * a folder or as raw RGBA into an ffmpeg child, which writes a temporary video beside the target
 * that is renamed into place on success. RunExport selects the frames, narrows them to this run's
 * shard and, for folders, to the files not yet written. It then renders on the calling thread
 * while a writer thread drains a FrameQueue that holds at most two frames. A writer error, a stop
 * signal or an encoder failure removes the temporary video.
 */
#include "host/export.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "graph/pass_executor.h"
#include "graph/pass_profiler.h"
#include "host/command_line.h"
#include "host/engine.h"
#include "host/export_plan.h"
#include "host/export_progress.h"
#include "host/offline.h"
#include "host/profile_report.h"
#include "platform/audio.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/headless.h"
#include "platform/output_file.h"
#include "platform/png_writer.h"
#include "platform/stop_signals.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Exit codes: 2 when no frame lies in the beat range, and 128 plus the signal's number when a stop
// signal ended the run.
constexpr int Failed = 1, NothingSelected = 2, StoppedBySignal = 128;
// Frames waiting for the writer: one being written, one more rendered ahead.
constexpr size_t QueueDepth = 2;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One rendered frame, tagged with its number in the whole selection, which also names its PNG
// file.
struct Frame {
  int64_t index;
  std::vector<uint8_t> rgba;  // top row first
};

// Where frames go: PNG files in a folder, or the encoder's input.
struct Sink {
  bool video = false;
  fs::path folder;
  ChildProcess encoder;
};

// Shared by the render thread (Push, Close, Written) and the writer thread (WriteFrames); while
// the writer runs the fields are touched only under mutex, and changed is notified on each push,
// pop, close and failure.
struct FrameQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Frame> frames;
  bool closed = false;  // no more frames will come
  bool failed = false;  // the writer stopped on an error
  std::string error;
  int64_t written = 0;
};

// False when the writer has failed: the frame is not taken.
bool Push(FrameQueue& queue, Frame frame) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  // Blocks while two frames wait. A failure wakes it too, so the render loop never waits on a
  // writer that has stopped.
  queue.changed.wait(lock, [&] { return queue.frames.size() < QueueDepth || queue.failed; });
  if (queue.failed) return false;
  queue.frames.push_back(std::move(frame));
  queue.changed.notify_all();
  return true;
}

void Close(FrameQueue& queue) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  queue.closed = true;
  queue.changed.notify_all();
}

bool WriteFrame(Sink& sink, const Frame& frame, int width, int height, std::string& error) {
  if (sink.video) return WriteToChild(sink.encoder, frame.rgba.data(), frame.rgba.size(), error);
  return WritePng((sink.folder / FrameFileName(frame.index)).string(), frame.rgba, width, height, error,
                  PngEffort::Fast);
}

void WriteFrames(FrameQueue& queue, Sink& sink, int width, int height) {
  for (;;) {
    Frame frame;
    {
      std::unique_lock<std::mutex> lock(queue.mutex);
      // A closed queue is still drained: the writer returns only once the queue is both closed and
      // empty, so every frame pushed before Close gets written.
      queue.changed.wait(lock, [&] { return !queue.frames.empty() || queue.closed; });
      if (queue.frames.empty()) return;
      frame = std::move(queue.frames.front());
      queue.frames.pop_front();
      queue.changed.notify_all();
    }
    std::string error;
    const bool written = WriteFrame(sink, frame, width, height, error);
    std::lock_guard<std::mutex> lock(queue.mutex);
    // On failure the waiting frames are dropped and failed is set under the lock, so any pending
    // or later Push returns false.
    if (!written) {
      queue.failed = true;
      queue.error = error;
      queue.frames.clear();
      queue.changed.notify_all();
      return;
    }
    ++queue.written;
  }
}

int64_t Written(FrameQueue& queue) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  return queue.written;
}

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The music to mux in, or "" after one line saying why there is none.
std::string UsableMusic(const Options& options) {
  const std::string problem = MusicFileProblem(options.music.c_str());
  if (problem.empty()) return options.music;
  std::fprintf(stderr, "beatmarch: the music \"%s\" %s; the video has no sound\n", options.music.c_str(),
               problem.c_str());
  return "";
}

// The frames this run renders: its part of the selection, less the files
// that an earlier run of the same part already wrote.
std::vector<int64_t> MissingFrames(const FrameRange& part, const Sink& sink) {
  std::vector<int64_t> missing;
  for (int64_t k = part.first; k < part.end; ++k) {
    std::error_code ignored;
    // A video is always encoded whole, so every frame of the part counts as missing. For a folder
    // an existing file is kept, and an error from exists counts the frame as missing.
    if (sink.video || !fs::exists(sink.folder / FrameFileName(k), ignored)) missing.push_back(k);
  }
  return missing;
}

void DescribeRun(const Options& options, const FrameRange& part, size_t missing) {
  const int64_t present = part.Count() - int64_t(missing);
  std::fprintf(stderr, "beatmarch: exporting frames %lld to %lld at %dx%d, %d fps, into %s", (long long)part.first,
               (long long)part.end - 1, options.width, options.height, options.fps, options.exportOut.c_str());
  if (options.shardCount > 1) std::fprintf(stderr, " (part %d of %d)", options.shardIndex, options.shardCount);
  if (present > 0) std::fprintf(stderr, "; %lld already there", (long long)present);
  std::fprintf(stderr, "\n");
}

}  // namespace

// Six digits with leading zeros, e.g. frame 42 gives 000042.png, so the files sort in order; from
// a million on, the name just grows longer.
std::string FrameFileName(int64_t k) {
  char name[32];
  std::snprintf(name, sizeof name, "%06lld.png", (long long)k);
  return name;
}

std::string ExportOutputProblem(const std::string& out) {
  if (out.empty()) return "the name is empty";
  // A video name is checked as a new file; any other name must be a folder, either existing or one
  // to be made.
  if (IsVideoName(out)) return OutputPathProblem(out);
  std::error_code error;
  const fs::file_status status = fs::status(out, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return "is not a folder (a video's name ends in .mp4 or .mkv)";
    if (!MayCreateIn(out)) return "is a folder that cannot be written";
    return "";
  }
  // A new folder: its parent must take it (the check for a new file says so).
  return OutputPathProblem(out);
}

std::vector<std::string> EncoderCommand(const Options& options, const FrameRange& frames, const std::string& music,
                                        const std::string& container, const std::string& path) {
  // Raw RGBA frames of the render size come in on standard input as input 0, at the export's frame
  // rate.
  std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                      "-f", "rawvideo", "-pix_fmt", "rgba",
                                      "-video_size", std::to_string(options.width) + "x" + std::to_string(options.height),
                                      "-framerate", std::to_string(options.fps), "-i", "pipe:0"};
  if (!music.empty()) {
    // The music is input 1, cut to the part's own span. For example, a part from frame 120 with
    // 300 frames at 60 fps takes -ss 2.000000 -t 5.000000, so a shard's sound lines up with its
    // frames.
    const double duration = double(frames.Count()) / options.fps;
    for (const std::string& argument : {std::string("-ss"), Decimal(double(frames.first) / options.fps),
                                        std::string("-t"), Decimal(duration), std::string("-i"), music}) {
      command.push_back(argument);
    }
  }
  for (const char* argument : {"-map", "0:v:0"}) command.push_back(argument);
  if (!music.empty()) {
    for (const char* argument : {"-map", "1:a:0", "-c:a", "aac", "-b:a", "192k"}) command.push_back(argument);
  }
  // 4:2:0 chroma needs even sides: an odd side gets one black line.
  if (options.width % 2 != 0 || options.height % 2 != 0) {
    // For example, 1279 x 719 becomes 1280 x 720.
    for (const char* argument : {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"}) command.push_back(argument);
  }
  for (const char* argument : {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"}) {
    command.push_back(argument);
  }
  // +faststart moves the mp4 index to the front of the file after encoding.
  if (container == "mp4") {
    for (const char* argument : {"-movflags", "+faststart"}) command.push_back(argument);
  }
  for (const std::string& argument : {std::string("-f"), container, path}) command.push_back(argument);
  return command;
}

int RunExport(const Options& options) {
  const FrameRange selection = SelectFrames(options.fps, options.fromBeat, options.toBeat);
  // An empty selection exits 2, while an empty shard of a non-empty selection exits 0 below, with
  // nothing to do.
  if (selection.Count() == 0) {
    std::fprintf(stderr, "beatmarch: no frame at %d fps lies between beats %g and %g\n", options.fps,
                 options.fromBeat, options.toBeat);
    return NothingSelected;
  }
  const FrameRange part = ShardOf(selection, options.shardIndex, options.shardCount);
  if (part.Count() == 0) {
    std::fprintf(stderr, "beatmarch: part %d of %d holds no frame (the selection has %lld)\n", options.shardIndex,
                 options.shardCount, (long long)selection.Count());
    return 0;
  }

  Sink sink;
  sink.video = IsVideoName(options.exportOut);
  if (!sink.video) {
    sink.folder = options.exportOut;
    std::error_code error;
    fs::create_directories(sink.folder, error);
    if (error) {
      std::fprintf(stderr, "beatmarch: --export: cannot make the folder %s (%s)\n", options.exportOut.c_str(),
                   error.message().c_str());
      return Failed;
    }
  }
  const std::vector<int64_t> missing = MissingFrames(part, sink);
  if (missing.empty()) {
    std::fprintf(stderr, "beatmarch: all %lld frames are already in %s\n", (long long)part.Count(),
                 options.exportOut.c_str());
    return 0;
  }
  DescribeRun(options, part, missing.size());
  // Stop signals are caught only once work starts. From then on StopSignal ends the render loop
  // between frames.
  CatchStopSignals();

  // The encoder starts first: a missing ffmpeg is found before the loading.
  std::string videoPath, error;
  if (sink.video) {
    const std::string container = fs::path(options.exportOut).extension() == ".mkv" ? "matroska" : "mp4";
    if (!MakeTemporaryBeside(options.exportOut, videoPath, error) ||
        !StartChild(EncoderCommand(options, part, UsableMusic(options), container, videoPath), sink.encoder,
                    error)) {
      if (!videoPath.empty()) std::remove(videoPath.c_str());
      std::fprintf(stderr, "beatmarch: --export: %s\n", error.c_str());
      return Failed;
    }
  }
  static Engine engine;
  static PassProfiler profiler;
  if (!LoadHeadless(engine, profiler, options)) {
    // The encoder was started before loading, so a failed load must stop it and remove its file.
    if (sink.video) {
      StopChild(sink.encoder);
      std::remove(videoPath.c_str());
    }
    return Failed;
  }

  FrameQueue queue;
  // The writer uses the sink until join. Before that, the main thread shares only the queue with
  // it.
  std::thread writer(WriteFrames, std::ref(queue), std::ref(sink), options.width, options.height);
  ScreenReadback readback;
  InitReadback(readback, options.width, options.height);
  ProgressReport progress = StartProgress(int64_t(missing.size()));
  const Clock::time_point start = Clock::now();
  // Frame i is read back while frame i + 1 renders; then it goes to the
  // writer. What the loop does not spend waiting for room in the queue is
  // the rendering and reading back.
  double waitingSeconds = 0;
  const auto handOver = [&](size_t i) {
    // Readback buffer i % 2 holds frame i. Frame i is finished here while frame i + 1's readback
    // runs in the other buffer; for example, frames 4 and 5 use buffers 0 and 1.
    Frame frame = {missing[i], FinishReadback(readback, int(i % 2))};
    const Clock::time_point waitStart = Clock::now();
    const bool taken = Push(queue, std::move(frame));
    waitingSeconds += SecondsSince(waitStart);
    return taken;
  };
  bool writerFailed = false;
  size_t rendered = 0;
  for (; rendered < missing.size() && !StopSignal() && !writerFailed; ++rendered) {
    const int64_t k = missing[rendered];
    // Each frame first gets the uniforms that the scenes before its beat leave, as a jump does,
    // because the frames rendered here need not follow one another.
    ReplayEarlierScenes(engine.render, FrameBeat(k, options.fps));
    RenderFrame(engine.render, FrameSeconds(k, options.fps), FrameBeat(k, options.fps), false);
    StartReadback(readback, engine.render.ScreenFramebuffer, int(rendered % 2));
    // The frame before this one, whose readback is now done, goes to the writer; a refused push
    // ends the loop.
    if (rendered > 0) writerFailed = !handOver(rendered - 1);
    ReportProgress(progress, Written(queue));
  }
  // The last frame is still in its readback buffer. A stopped or failed run does not hand it over.
  if (rendered > 0 && !StopSignal() && !writerFailed) handOver(rendered - 1);
  const double renderSeconds = SecondsSince(start) - waitingSeconds;
  // Close comes before join: the writer writes what is queued, then returns.
  Close(queue);
  writer.join();
  FreeReadback(readback);
  ReportProgress(progress, Written(queue));
  EndProgress(progress, Written(queue));

  // A writer failure is checked first, so it wins over a signal that also arrived.
  if (queue.failed || StopSignal()) {
    if (sink.video) {
      StopChild(sink.encoder);
      std::remove(videoPath.c_str());
    }
    if (queue.failed) {
      std::fprintf(stderr, "beatmarch: --export: %s%s\n", queue.error.c_str(),
                   sink.video ? "; no video was written" : "");
      return Failed;
    }
    std::fprintf(stderr, "beatmarch: stopped by signal %d after %lld frames; %s\n", int(StopSignal()),
                 (long long)queue.written,
                 sink.video ? "no video was written"
                            : "the frames written stay, and the same command renders only the rest");
    return StoppedBySignal + int(StopSignal());
  }
  if (sink.video) {
    std::error_code renameError;
    // The encoder must finish cleanly before its temporary file replaces the target; any failure
    // here leaves the target untouched.
    if (!FinishChild(sink.encoder, error)) {
      std::remove(videoPath.c_str());
      std::fprintf(stderr, "beatmarch: --export: %s; no video was written\n", error.c_str());
      return Failed;
    }
    fs::rename(videoPath, options.exportOut, renameError);
    if (renameError) {
      std::remove(videoPath.c_str());
      std::fprintf(stderr, "beatmarch: --export: cannot move the video into place (%s)\n",
                   renameError.message().c_str());
      return Failed;
    }
  }
  const double seconds = SecondsSince(start);
  std::fprintf(stderr, "beatmarch: exported %lld frames in %.1f s (%.3g fps); rendering and reading back took %.1f s\n",
               (long long)queue.written, seconds, double(queue.written) / seconds, renderSeconds);
  if (options.profile && !ReportProfile(profiler, ProductionTimeline, options)) return Failed;
  return 0;
}
