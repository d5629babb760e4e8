/*
 * Renders a range of the demo's frames with no window and writes them either as PNG files in a
 * folder or into a video encoder. RunExport turns the beat range into frames, narrows it to one
 * shard, checks the folder against its manifest so only frames it lacks are rendered, then loads
 * the engine. The main thread renders while a writer thread drains a FrameQueue that holds at most
 * two frames, and readback alternates between two slots so frame i is read back while frame i + 1
 * renders. A writer error or a stop signal ends the loop; the queue is then closed and the writer
 * joined before the video is committed or abandoned.
 */
#include "modes/export.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "data/content_digest.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "graph/pass_executor.h"
#include "modes/export_folder.h"
#include "modes/export_plan.h"
#include "modes/export_progress.h"
#include "modes/option_values.h"
#include "modes/options.h"
#include "modes/profile_report.h"
#include "modes/video_sink.h"
#include "platform/file_system.h"
#include "platform/headless.h"
#include "platform/output_file.h"
#include "platform/png_writer.h"
#include "platform/stop_signals.h"
#include "platform/wall_clock.h"

namespace fs = std::filesystem;

namespace {

using Clock = WallClock;
// Refused and NothingSelected share code 2; a signal exits with 128 plus its number, as shells
// report a signal's end.
constexpr int Failed = 1, NothingSelected = 2, Refused = 2, StoppedBySignal = 128;
// Frames waiting for the writer: one being written, one more rendered ahead.
constexpr size_t QueueDepth = 2;

// index is the frame's number in the whole export, which names its PNG file.
struct Frame {
  int64_t index;
  std::vector<uint8_t> rgba;  // top row first
};

// Where frames go: PNG files in a folder, or the encoder's input.
struct Sink {
  bool video = false;
  fs::path folder;
  VideoSink encoded;
};

// Shared by the render loop and the writer thread; every field is read and changed under mutex,
// and changed is notified on room, a new frame, closing and failure.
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

// A video takes the raw RGBA bytes in order; a PNG needs the size to lay out the rows and is named
// from the frame's index.
bool WriteFrame(Sink& sink, const Frame& frame, int width, int height, std::string& error) {
  if (sink.video) return WriteVideoFrame(sink.encoded, frame.rgba.data(), frame.rgba.size(), error);
  return WritePng((sink.folder / FrameFileName(frame.index)).string(), frame.rgba, width, height, error,
                  PngEffort::Fast);
}

// The writer thread's loop: the write happens outside the lock, so the renderer can push the next
// frame during a slow write; written counts only frames that were written.
void WriteFrames(FrameQueue& queue, Sink& sink, int width, int height) {
  for (;;) {
    Frame frame;
    {
      std::unique_lock<std::mutex> lock(queue.mutex);
      // Returns only once the queue is both empty and closed, so frames pushed before Close are
      // still written.
      queue.changed.wait(lock, [&] { return !queue.frames.empty() || queue.closed; });
      if (queue.frames.empty()) return;
      frame = std::move(queue.frames.front());
      queue.frames.pop_front();
      // Frees a slot for a Push waiting on a full queue.
      queue.changed.notify_all();
    }
    std::string error;
    const bool written = WriteFrame(sink, frame, width, height, error);
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (!written) {
      queue.failed = true;
      queue.error = error;
      // Frames still waiting are dropped, and the notify wakes a blocked Push so it sees failed
      // and returns false.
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

// A video needs every frame of the part in order, so none counts as already present; the range is
// half-open, first up to end - 1.
std::vector<int64_t> AllFrames(const FrameRange& part) {
  std::vector<int64_t> frames;
  for (int64_t k = part.first; k < part.end; ++k) frames.push_back(k);
  return frames;
}

// For a video, missing equals the part's count, so no frames are reported as already there.
void DescribeRun(const Options& options, const FrameRange& part, size_t missing, int64_t damaged) {
  const int64_t present = part.Count() - int64_t(missing);
  std::fprintf(stderr, "beatmarch: exporting frames %lld to %lld at %dx%d, %d fps, into %s", (long long)part.first,
               (long long)part.end - 1, options.width, options.height, options.fps, options.exportOut.c_str());
  if (options.shardCount > 1) std::fprintf(stderr, " (part %d of %d)", options.shardIndex, options.shardCount);
  if (present > 0) std::fprintf(stderr, "; %lld already there", (long long)present);
  if (damaged > 0) std::fprintf(stderr, "; %lld damaged, rendered again", (long long)damaged);
  std::fprintf(stderr, "\n");
}

}  // namespace

// The shortest %g text that reads back as the same double: 2.5 stops at two digits with "2.5";
// seventeen significant digits always read back exactly, so the loop never ends without a match.
std::string BeatText(double beat) {
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, beat);
    if (std::strtod(text, nullptr) == beat) break;
  }
  return text;
}

// An empty result means the name will do; video names are checked as a new file, others as an
// existing writable folder or a new folder its parent can take.
std::string ExportOutputProblem(const std::string& out) {
  if (out.empty()) return "the name is empty";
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

int RunExport(const Options& options) {
  const FrameRange selection = SelectFrames(options.fps, options.production->beatsPerSecond, options.fromBeat, options.toBeat);
  if (selection.Count() == 0) {
    std::fprintf(stderr, "beatmarch: no frame at %d fps lies between beats %s and %s\n", options.fps,
                 BeatText(options.fromBeat).c_str(), BeatText(options.toBeat).c_str());
    return NothingSelected;
  }
  const FrameRange part = ShardOf(selection, options.shardIndex, options.shardCount);
  // A part with no frames is not an error: the other parts hold the selection, so this one exits
  // 0.
  if (part.Count() == 0) {
    std::fprintf(stderr, "beatmarch: part %d of %d holds no frame (the selection has %lld)\n", options.shardIndex,
                 options.shardCount, (long long)selection.Count());
    return 0;
  }

  Sink sink;
  sink.video = IsVideoName(options.exportOut);
  if (!sink.video) {
    sink.folder = options.exportOut;
    // A dangling link has its folder made where it leads, and stays a link.
    std::string made, cause;
    // When the link cannot be followed, the path as given is made.
    if (!FollowLinks(options.exportOut, made, cause)) made = options.exportOut;
    std::error_code error;
    fs::create_directories(made, error);
    if (error) {
      std::fprintf(stderr, "beatmarch: --export: cannot make the folder %s (%s)\n", options.exportOut.c_str(),
                   error.message().c_str());
      return Failed;
    }
  }
  // A folder is held to its manifest and its frames looked at before the
  // loading: a refusal costs nothing and changes nothing.
  FolderFrames folder;
  if (!sink.video) {
    // The demo keeps the digest its export folders were begun with.
    const uint64_t content = options.production == &BuiltInProduction()
                                 ? ContentDigest(*options.timeline)
                                 : ProductionDigest(*options.production, *options.timeline);
    const ExportSettings settings = {options.width, options.height, options.fps, content,
                                     TimelineDigest(FnvOffsetBasis, *options.timeline)};
    folder = PrepareExportFolder(options.exportOut, settings, part);
    if (!folder.refusal.empty() || !folder.failure.empty()) {
      std::fprintf(stderr, "beatmarch: --export: %s\n",
                   (folder.refusal.empty() ? folder.failure : folder.refusal).c_str());
      // A refusal from the manifest exits 2, a failure to read or write the folder exits 1.
      return folder.refusal.empty() ? Failed : Refused;
    }
  }
  // For a folder, only the frames PrepareExportFolder found missing are rendered.
  const std::vector<int64_t> missing = sink.video ? AllFrames(part) : folder.missing;
  if (missing.empty()) {
    std::fprintf(stderr, "beatmarch: all %lld frames are already in %s\n", (long long)part.Count(),
                 options.exportOut.c_str());
    return 0;
  }
  DescribeRun(options, part, missing.size(), folder.damaged);
  CatchStopSignals();

  // The encoder starts first: a missing ffmpeg is found before the loading.
  std::string error;
  if (sink.video && !OpenVideoSink(sink.encoded, options, part, error)) {
    std::fprintf(stderr, "beatmarch: --export: %s\n", error.c_str());
    // A signal that stopped the encoder's start is reported as the signal's code rather than a
    // plain failure.
    return StopSignal() ? StoppedBySignal + int(StopSignal()) : Failed;
  }
  static Engine engine;
  engine.render.production = options.production;
  engine.render.timeline = options.timeline;
  ProfileWhenAsked(engine.render, options);
  if (const std::string problem = LoadHeadless(engine, options.width, options.height); !problem.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", problem.c_str());
    if (sink.video) AbandonVideo(sink.encoded);
    // The encoder already started is abandoned, since no frame will reach it.
    return engine.productionRefused ? Refused : Failed;
  }

  FrameQueue queue;
  // The queue and sink go to the writer by reference and must outlive it, which the join below
  // ensures.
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
    // Slot i % 2 is the one frame i started in: with three frames, 0 uses slot 0, 1 slot 1, 2 slot
    // 0 again once frame 0 was finished.
    Frame frame = {missing[i], FinishReadback(readback, int(i % 2))};
    const Clock::time_point waitStart = Clock::now();
    const bool taken = Push(queue, std::move(frame));
    waitingSeconds += SecondsSince(waitStart);
    return taken;
  };
  bool writerFailed = false;
  size_t rendered = 0;
  // Each pass renders one frame and hands over the one before it: with three frames, render 0;
  // render 1, hand 0; render 2, hand 1; the last goes after the loop.
  for (; rendered < missing.size() && !StopSignal() && !writerFailed; ++rendered) {
    const int64_t k = missing[rendered];
    RenderFrame(engine.render, FrameSeconds(k, options.fps), FrameBeat(k, options.fps, options.production->beatsPerSecond), false);
    StartReadback(readback, engine.render.ScreenFramebuffer, int(rendered % 2));
    if (rendered > 0) writerFailed = !handOver(rendered - 1);
    // Progress follows frames written, not frames rendered.
    ReportProgress(progress, Written(queue));
  }
  // The last frame's readback is still pending when the loop ends normally.
  if (rendered > 0 && !StopSignal() && !writerFailed) handOver(rendered - 1);
  // Time blocked on a full queue is the writer's cost, so it is taken out of the rendering time.
  const double renderSeconds = SecondsSince(start) - waitingSeconds;
  // Closing comes before the join, or the writer would wait for frames forever.
  Close(queue);
  writer.join();
  FreeReadback(readback);
  ReportProgress(progress, Written(queue));
  EndProgress(progress, Written(queue));

  // After the join the writer has finished, so the queue's fields are read here without the mutex.
  if (queue.failed || StopSignal()) {
    if (sink.video) AbandonVideo(sink.encoded);
    // A closed terminal or a Ctrl+C reaches the encoder too, which then
    // exits early: the signal is the cause to report, not the encoder.
    if (!StopSignal()) {
      std::fprintf(stderr, "beatmarch: --export: %s%s\n", queue.error.c_str(),
                   sink.video ? ("; " + VideoLeft(sink.encoded)).c_str() : "");
      return Failed;
    }
    std::fprintf(stderr, "beatmarch: stopped by signal %d after %lld frames; %s\n", int(StopSignal()),
                 (long long)queue.written,
                 sink.video ? VideoLeft(sink.encoded).c_str()
                            : "the frames written stay, and the same command renders only the rest");
    return StoppedBySignal + int(StopSignal());
  }
  // The video is committed only after every frame reached the encoder.
  if (sink.video && !CommitVideo(sink.encoded, error)) {
    std::fprintf(stderr, "beatmarch: --export: %s\n", error.c_str());
    return Failed;
  }
  const double seconds = SecondsSince(start);
  std::fprintf(stderr, "beatmarch: exported %lld frames in %.1f s (%.3g fps); rendering and reading back took %.1f s\n",
               (long long)queue.written, seconds, double(queue.written) / seconds, renderSeconds);
  // A profile report that cannot be written turns a finished export into a failure.
  return ReportWhenAsked(engine.render, options) ? 0 : Failed;
}
