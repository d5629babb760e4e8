// The video an export encodes: ffmpeg, found on PATH, fed raw RGBA frames on
// its standard input, writing H.264 (CRF 18) with the music muxed in from
// the first frame's second. Into a hidden file beside the video's name,
// which becomes the video only when the sink is committed; or, for a device
// or pipe, the stream itself, in place. Every sink ends in exactly one
// CommitVideo or AbandonVideo.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/output_file.h"

struct Options;
struct FrameRange;

struct VideoSink {
  std::string out;
  ChildProcess encoder;
  EncoderOutput file;
  bool streamed = false;  // written in place: what was sent stays there
};

// Starts the encoder for `frames` of the options' export. False, with the
// cause in `error` (no ffmpeg, a folder that takes no file), when it cannot
// start; nothing is left behind then.
bool OpenVideoSink(VideoSink& sink, const Options& options, const FrameRange& frames, std::string& error);
// False, with the cause, when the encoder has stopped taking frames.
bool WriteVideoFrame(VideoSink& sink, const void* rgba, size_t bytes, std::string& error);
// The encoder finished, and the video put under its name. False, with the
// cause, when either failed: the sink is then abandoned.
bool CommitVideo(VideoSink& sink, std::string& error);
// The encoder stopped, and nothing left under the video's name.
void AbandonVideo(VideoSink& sink);
// What an abandoned or failed video leaves, for the message that says so.
std::string VideoLeft(const VideoSink& sink);

// The ffmpeg command that encodes `frames` of raw RGBA from standard input
// into `path` (`container` "mp4" or "matroska"), with `music` from the first
// frame's second when it is not empty. `streamed`: `path` cannot be sought
// back in (a pipe or device), which an MP4 takes as fragments.
std::vector<std::string> EncoderCommand(const Options& options, const FrameRange& frames, const std::string& music,
                                        const std::string& container, const std::string& path,
                                        bool streamed = false);
