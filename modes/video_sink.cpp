#include "modes/video_sink.h"

#include <cstdio>

#include "modes/export_plan.h"
#include "modes/option_values.h"
#include "modes/options.h"
#include "platform/audio.h"

namespace {

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The music to mux in, or "" after one line saying why there is none.
std::string UsableMusic(const Options& options) {
  if (options.music.empty()) return "";  // a production without music
  const std::string problem = MusicFileProblem(options.music.c_str());
  if (problem.empty()) return options.music;
  std::fprintf(stderr, "beatmarch: the music \"%s\" %s; the video has no sound\n", options.music.c_str(),
               problem.c_str());
  return "";
}

}  // namespace

std::vector<std::string> EncoderCommand(const Options& options, const FrameRange& frames, const std::string& music,
                                        const std::string& container, const std::string& path, bool streamed) {
  std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                      "-f", "rawvideo", "-pix_fmt", "rgba",
                                      "-video_size", std::to_string(options.width) + "x" + std::to_string(options.height),
                                      "-framerate", std::to_string(options.fps), "-i", "pipe:0"};
  if (!music.empty()) {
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
    for (const char* argument : {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"}) command.push_back(argument);
  }
  for (const char* argument : {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"}) {
    command.push_back(argument);
  }
  // MP4 keeps its index in a box written once the frames are known. In a
  // file, +faststart moves that box ahead of the frames (a second pass over
  // the file); a pipe or device cannot go back, so there the MP4 is
  // fragmented instead: an empty index first, then the frames in fragments
  // that each carry their own, which players take as a stream.
  if (container == "mp4") {
    const char* flags = streamed ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart";
    for (const char* argument : {"-movflags", flags}) command.push_back(argument);
  }
  for (const std::string& argument : {std::string("-f"), container, path}) command.push_back(argument);
  return command;
}

bool OpenVideoSink(VideoSink& sink, const Options& options, const FrameRange& frames, std::string& error) {
  sink.out = options.exportOut;
  // A pipe's open waits for its reader; a stop signal ends that wait.
  if (!OpenEncoderOutput(options.exportOut, sink.file, error)) return false;
  sink.streamed = sink.file.stream >= 0;
  sink.encoder.output = sink.file.stream;
  const std::vector<std::string> command =
      EncoderCommand(options, frames, UsableMusic(options), VideoContainer(options.exportOut),
                     sink.streamed ? "pipe:1" : sink.file.temporary, sink.streamed);
  if (StartChild(command, sink.encoder, error)) return true;
  DropEncoderOutput(sink.file);
  return false;
}

bool WriteVideoFrame(VideoSink& sink, const void* rgba, size_t bytes, std::string& error) {
  return WriteToChild(sink.encoder, rgba, bytes, error);
}

bool CommitVideo(VideoSink& sink, std::string& error) {
  if (!FinishChild(sink.encoder, error)) {
    DropEncoderOutput(sink.file);
    error += "; " + VideoLeft(sink);
    return false;
  }
  if (!KeepEncoderOutput(sink.file, error)) {
    error += "; no video was written";
    return false;
  }
  return true;
}

void AbandonVideo(VideoSink& sink) {
  StopChild(sink.encoder);
  DropEncoderOutput(sink.file);
}

std::string VideoLeft(const VideoSink& sink) {
  // Nothing under its name, or a stream cut short in the device or pipe it
  // was written into.
  return sink.streamed ? "the video stream into " + sink.out + " ends unfinished" : "no video was written";
}
