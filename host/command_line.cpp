#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Far beyond any driver's texture limit; the driver's own limit is checked
// once a context exists.
constexpr int LargestSide = 65536;
constexpr double TimelineBeats = 408;
constexpr double SlowestSpeed = 0.01, FastestSpeed = 1000;
constexpr int BadCommandLine = 2;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseSide(const std::string& text, int& side) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  side = std::atoi(text.c_str());
  return side >= 1 && side <= LargestSide;
}

std::string NotADecimal(const std::string& option, const std::string& text) {
  return option + ": \"" + text + "\" is not a plain decimal number";
}

// A beat inside the timeline, [0, 408).
std::string CheckBeat(const std::string& option, const std::string& text, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  // The engine counts beats in 32-bit floats: 407.99999 becomes 408, past the end.
  if (beat < 0 || float(beat) >= float(TimelineBeats)) {
    return option + ": beat " + text + " lies outside the timeline (0 to 408)";
  }
  return "";
}

std::string CheckSpeed(const std::string& text, double& speed) {
  if (!ParseDecimal(text, speed)) return NotADecimal("--speed", text);
  if (speed < SlowestSpeed || speed > FastestSpeed) return "--speed: " + text + " lies outside 0.01 to 1000";
  return "";
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseSide(text.substr(0, x), width) && ParseSide(text.substr(x + 1), height);
}

bool ParseDecimal(const std::string& text, double& value) {
  size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') ++i;
  for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
  if (digits == 0 || i != text.size()) return false;
  // Plain digits cannot be misread; a value too large to hold becomes
  // infinite and fails the caller's range check, one too small becomes 0.
  value = std::strtod(text.c_str(), nullptr);
  if (value == 0) value = 0;  // -0 is 0
  return true;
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
  auto* profileOption = app.add_flag("--profile", options.profile,
                                     "Time every pass on the GPU and the host per frame; print a table at exit");
  auto* profileCsvOption = app.add_option("--profile-csv", options.profileCsv, "Also write the profile to this CSV file");
  profileOption->excludes(tracksOption);
  profileCsvOption->excludes(tracksOption);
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

  if (profileCsvOption->count()) options.profile = true;
  std::string error;
  if (sizeOption->count() && !ParseSize(size, options.width, options.height)) {
    error = "--size: \"" + size + "\" is not WxH with two whole numbers from 1 to 65536";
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
  if (error.empty() && speedOption->count()) error = CheckSpeed(speed, options.speed);
  if (!error.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    parsed.exitCode = BadCommandLine;
  }
  return parsed;
}
