/*
 * Turns the command line into Options and an exit code. Options are declared to CLI11 as strings,
 * and CLI11 enforces which of them need or exclude each other. Hand-written parsers then check
 * each given value in a fixed order. The first failing check produces the one message printed to
 * stderr and exit code 2; --help prints the usage and gives 0. ParseSize, IsVideoName, ParseShard
 * and ParseDecimal lie outside the anonymous namespace.
 */
#include "host/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Far beyond any driver's texture limit; the driver's own limit is checked
// once a context exists.
constexpr int LargestSide = 65536;
// The length of the timeline in beats; it bounds every beat option and is --to's default in the
// error text.
constexpr double TimelineBeats = 408;
constexpr double SlowestSpeed = 0.01, FastestSpeed = 1000;
// The exit code for any command line that is refused, whether by CLI11 or by a value check.
constexpr int BadCommandLine = 2;
constexpr int MostFramesPerSecond = 1000;
constexpr int MostShards = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, at most `maxDigits` of them; the caller checks the range.
bool ParseWholeNumber(const std::string& text, size_t maxDigits, int& value) {
  // The digit cap keeps atoi from overflowing (5 digits is at most 99999, 6 at most 999999).
  // Signs, spaces and empty text are refused.
  if (text.empty() || text.size() > maxDigits) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  value = std::atoi(text.c_str());
  return true;
}

bool ParseSide(const std::string& text, int& side) {
  // "0" and "65537" fail the range check; "007" parses as 7.
  return ParseWholeNumber(text, 5, side) && side >= 1 && side <= LargestSide;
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

// The end of a range of beats, (0, 408].
std::string CheckEndBeat(const std::string& option, const std::string& text, double& beat) {
  if (!ParseDecimal(text, beat)) return NotADecimal(option, text);
  // Unlike CheckBeat, 408 itself is allowed here, since it ends a range; the comparison is made in
  // double.
  if (beat <= 0 || beat > TimelineBeats) return option + ": beat " + text + " lies outside the timeline (0 to 408)";
  return "";
}

std::string CheckFps(const std::string& text, int& fps) {
  // Four digits allow at most 9999 before the range check narrows it to 1 to 1000.
  if (!ParseWholeNumber(text, 4, fps)) return "--fps: \"" + text + "\" is not a whole number";
  if (fps < 1 || fps > MostFramesPerSecond) return "--fps: " + text + " lies outside 1 to 1000";
  return "";
}

std::string CheckSpeed(const std::string& text, double& speed) {
  if (!ParseDecimal(text, speed)) return NotADecimal("--speed", text);
  if (speed < SlowestSpeed || speed > FastestSpeed) return "--speed: " + text + " lies outside 0.01 to 1000";
  return "";
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  // Only a lowercase 'x' separates; "1280x720x3" fails because "720x3" is not all digits. width
  // may already be written when height fails.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseSide(text.substr(0, x), width) && ParseSide(text.substr(x + 1), height);
}

bool IsVideoName(const std::string& path) {
  for (const char* extension : {".mp4", ".mkv"}) {
    const size_t length = std::strlen(extension);
    // A path that is only the extension, such as ".mp4", does not count. The comparison ignores
    // case, so "A.MKV" matches.
    if (path.size() <= length) continue;
    std::string tail = path.substr(path.size() - length);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (tail == extension) return true;
  }
  return false;
}

bool ParseShard(const std::string& text, int& index, int& count) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int i = 0, n = 0;
  // "3/10" gives index 3 and count 10; "0/5" and "6/5" are refused. On any failure the outputs are
  // left untouched.
  if (!ParseWholeNumber(text.substr(0, slash), 6, i) || !ParseWholeNumber(text.substr(slash + 1), 6, n)) return false;
  if (n < 1 || n > MostShards || i < 1 || i > n) return false;
  index = i;
  count = n;
  return true;
}

bool ParseDecimal(const std::string& text, double& value) {
  // Accepts an optional sign, then digits, an optional single point and more digits, with at least
  // one digit overall: ".5" and "5." pass, while ".", "-" and "1e3" fail.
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
  auto* musicOption = app.add_option("--music", options.music, "The music file (default marvolt4.mp3 in the working folder)");
  std::string fps, from, to, shard;
  auto* exportOption = app.add_option(
      "--export", options.exportOut,
      "Render frames headless at --fps: into this folder as NNNNNN.png (the global frame index), or into a video "
      "when the name ends in .mp4 or .mkv (through ffmpeg, music muxed in)");
  auto* fpsOption = app.add_option("--fps", fps, "Frames per second of --export, 1 to 1000: frame k shows second k/fps");
  auto* fromOption = app.add_option("--from", from, "--export only frames at or after this beat (default 0)");
  auto* toOption = app.add_option("--to", to, "--export only frames before this beat (default 408, the end)");
  auto* shardOption = app.add_option("--shard", shard,
                                     "I/N: --export the I-th of N contiguous parts of the frames (into a folder); "
                                     "frames already there are skipped");
  // From here on, CLI11 rejects the combinations at parse time with a ParseError, before any value
  // is checked.
  profileOption->excludes(tracksOption);
  profileCsvOption->excludes(tracksOption);
  // --frame and --out need each other, so a headless frame always has a PNG path.
  frameOption->needs(outOption);
  outOption->needs(frameOption);
  frameOption->excludes(tracksOption);
  for (auto* playOnly : {startOption, speedOption}) {
    playOnly->excludes(frameOption);
    playOnly->excludes(tracksOption);
  }
  app.get_option("--windowed")->excludes(frameOption)->excludes(tracksOption);
  // --export needs --fps, and the export-only options need --export; export also excludes every
  // play and single-frame option.
  exportOption->needs(fpsOption);
  for (auto* exportOnly : {fpsOption, fromOption, toOption, shardOption}) exportOnly->needs(exportOption);
  for (auto* other : {frameOption, tracksOption, startOption, speedOption, app.get_option("--windowed")}) {
    exportOption->excludes(other);
  }
  musicOption->excludes(frameOption)->excludes(tracksOption);

  try {
    // Unknown options, missing values and broken needs or excludes throw here.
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

  // --profile-csv turns on profiling even without --profile.
  if (profileCsvOption->count()) options.profile = true;
  std::string error;
  if (sizeOption->count() && !ParseSize(size, options.width, options.height)) {
    error = "--size: \"" + size + "\" is not WxH with two whole numbers from 1 to 65536";
  }
  // The exclusions above let at most one of --frame, --tracks and --export get this far, so mode
  // is set only once.
  if (error.empty() && frameOption->count()) {
    options.mode = RunMode::Frame;
    error = CheckBeat("--frame", frame, options.beat);
  }
  if (error.empty() && tracksOption->count()) {
    options.mode = RunMode::Tracks;
    error = CheckBeat("--tracks", tracks, options.beat);
  }
  if (error.empty() && exportOption->count()) {
    options.mode = RunMode::Export;
    error = CheckFps(fps, options.fps);
  }
  if (error.empty() && fromOption->count()) error = CheckBeat("--from", from, options.fromBeat);
  if (error.empty() && toOption->count()) error = CheckEndBeat("--to", to, options.toBeat);
  // When --from or --to is absent, its Options default is compared, and the message shows 0 or 408
  // in its place.
  if (error.empty() && options.fromBeat >= options.toBeat) {
    error = "--from " + (from.empty() ? "0" : from) + " does not lie before --to " + (to.empty() ? "408" : to);
  }
  if (error.empty() && shardOption->count()) {
    if (!ParseShard(shard, options.shardIndex, options.shardCount)) {
      error = "--shard: \"" + shard + "\" is not I/N with 1 <= I <= N <= 100000";
    } else if (IsVideoName(options.exportOut)) {
      error = "--shard exports into a folder of PNGs, not into a video (join the folder afterwards)";
    }
  }
  if (error.empty() && startOption->count()) error = CheckBeat("--start", start, options.startBeat);
  if (error.empty() && speedOption->count()) error = CheckSpeed(speed, options.speed);
  // Each check runs only while error is still empty, so only the first problem is printed.
  if (!error.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    parsed.exitCode = BadCommandLine;
  }
  return parsed;
}
