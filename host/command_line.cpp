#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int LargestSide = 16384;
constexpr double TimelineBeats = 408;
constexpr int BadCommandLine = 2;

bool ParseSide(const std::string& text, int& side) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  side = std::atoi(text.c_str());
  return side >= 1 && side <= LargestSide;
}

// A beat inside the timeline, [0, 408).
std::string CheckBeat(const std::string& option, const std::string& text, double& beat) {
  if (!ParseFiniteNumber(text, beat)) return option + ": \"" + text + "\" is not a finite number";
  // The engine counts beats in 32-bit floats: 407.99999 becomes 408, past the end.
  if (beat < 0 || float(beat) >= float(TimelineBeats)) {
    return option + ": beat " + text + " lies outside the timeline (0 to 408)";
  }
  return "";
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseSide(text.substr(0, x), width) && ParseSide(text.substr(x + 1), height);
}

bool ParseFiniteNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  CLI::App app{
      "beatmarch: 408 beats of raymarched worlds cut to a 146 BPM soundtrack.\n"
      "Without options it plays full screen at 1280x720 with \"marvolt4.mp3\" from the working directory;\n"
      "Escape ends it."};
  app.name("beatmarch");
  std::string size, frame, tracks, start, speed;
  ParsedCommandLine parsed;
  Options& options = parsed.options;

  app.add_flag("--windowed", options.windowed, "Play in a window instead of full screen");
  auto* sizeOption = app.add_option("--size", size, "Screen size WxH for everything (default 1280x720)");
  auto* frameOption = app.add_option("--frame", frame, "Render the frame at this global beat headless and exit");
  auto* outOption = app.add_option("--out", options.out, "PNG file for --frame");
  auto* tracksOption = app.add_option("--tracks", tracks, "Print the scene and track values at this beat and exit");
  auto* startOption = app.add_option("--start", start, "Begin playing at this beat");
  auto* speedOption = app.add_option("--speed", speed, "Run time this many times faster (music plays only at 1)");
  frameOption->needs(outOption);
  outOption->needs(frameOption);
  frameOption->excludes(tracksOption);
  for (auto* playOnly : {startOption, speedOption}) {
    playOnly->excludes(frameOption);
    playOnly->excludes(tracksOption);
  }
  app.get_option("--windowed")->excludes(frameOption)->excludes(tracksOption);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    parsed.exitCode = 0;
    return parsed;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "beatmarch: %s (see --help)\n", e.what());
    parsed.exitCode = BadCommandLine;
    return parsed;
  }

  std::string error;
  if (sizeOption->count() && !ParseSize(size, options.width, options.height)) {
    error = "--size: \"" + size + "\" is not WxH with two whole numbers from 1 to 16384";
  }
  if (error.empty() && frameOption->count()) {
    options.mode = RunMode::Frame;
    error = CheckBeat("--frame", frame, options.beat);
  }
  if (error.empty() && tracksOption->count()) {
    options.mode = RunMode::Tracks;
    error = CheckBeat("--tracks", tracks, options.beat);
  }
  if (error.empty() && startOption->count()) error = CheckBeat("--start", start, options.startBeat);
  if (error.empty() && speedOption->count() && (!ParseFiniteNumber(speed, options.speed) || options.speed <= 0)) {
    error = "--speed: \"" + speed + "\" is not a positive finite number";
  }
  if (!error.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    parsed.exitCode = BadCommandLine;
  }
  return parsed;
}
