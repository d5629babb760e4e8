/*
 * Turns argv into a ParsedCommandLine. CLI11 first declares every option, its help text and the
 * rules for which options need or exclude which, and then parses; help and version print and stop
 * with 0, and parse errors stop with 2. After parsing, the production (named or packaged), then
 * --shaders' files, then --timeline's file are read in that order, and each one replaces what
 * options.timeline points to, so beats are checked against the timeline that will actually play.
 * Last, the values are checked one at a time, the first problem is printed and the mode is set;
 * exitCode stays -1 when the run should go on.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "beatmarch_version.h"
#include "data/production_folder.h"
#include "data/timeline_file.h"
#include "modes/option_values.h"
#include "platform/file_system.h"
#include "platform/window.h"

namespace {

// The exit code for a rejected option, a bad value, or a production, shader folder or timeline
// that cannot be read.
constexpr int BadCommandLine = 2;

// "408", "146": whole numbers as the help and messages write them.
std::string Number(double value) {
  char text[32];
  // %g drops trailing zeros and keeps at most six significant digits: 408.0 gives "408", 146.5
  // gives "146.5", but 1234567 gives "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "beatmarch 1.0.0", and the commit when built from a git checkout.
std::string VersionLine() {
  // When BEATMARCH_COMMIT is empty, the line is only the name and the version, with no
  // parenthesis.
  const std::string commit = BEATMARCH_COMMIT;
  return std::string("beatmarch ") + BEATMARCH_VERSION + (commit.empty() ? "" : " (commit " + commit + ")");
}

// The timeline a --timeline file holds, read before any beat on the command
// line is checked against its length. It lives as long as the run.
LoadedTimeline& TimelineRead() {
  // A function-local static is built on the first call and lasts until the program exits, so the
  // pointer that options.timeline keeps into it stays valid after ParseCommandLine returns.
  static LoadedTimeline loaded;
  return loaded;
}

// The same for --production's folder, and the production with --shaders'
// files in place of its own.
Production& ProductionRead() {
  static Production production;
  return production;
}
// This is a second store, apart from ProductionRead, so the copy that gets --shaders' files is
// made from options.production without changing the production it was copied from.
Production& ProductionEdited() {
  static Production production;
  return production;
}

// A production packaged with the program (tools/release --production) lies
// beside it: its folder when a production.toml is there, "" otherwise. A
// double click gives no command line to name it with; the installed
// program's folder holds none.
std::string PackagedProductionFolder() {
  const std::string folder = ProgramFolder();
  // An unknown program folder, or one without the production file, gives "", and the caller then
  // leaves productionDir empty.
  if (folder.empty() || KindOf(InFolder(folder, ProductionFileName)) == PathKind::Missing) return "";
  return folder;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv) {
  // This is the built-in timeline's end, needed for the help text before anything is parsed; a
  // --production or --timeline may end elsewhere, so the value checks below use the end of the
  // timeline that plays.
  const std::string endBeat = Number(TimelineEnd(ProductionTimeline));
  const std::string productionSize = std::to_string(ProductionWidth) + "x" + std::to_string(ProductionHeight);
  CLI::App app{"beatmarch: " + endBeat + " beats of raymarched worlds cut to a " + Number(BeatsPerMinute) +
               " BPM soundtrack.\nWithout options it plays full screen at " + productionSize + " with \"" +
               ProductionMusic + "\" from the working directory;\nEscape ends it."};
  app.name("beatmarch");
  app.set_version_flag("--version", VersionLine(), "Print the version (and the commit it was built from) and exit");
  // Values are kept as text and checked after parsing, since beats can only be checked once the
  // playing timeline, and so its end, is known.
  std::string size, frame, tracks, start, speed;
  ParsedCommandLine parsed;
  Options& options = parsed.options;

  app.add_flag("--windowed", options.windowed, "Play in a window instead of full screen");
  auto* sizeOption = app.add_option("--size", size, "Screen size WxH for everything (default " + productionSize + ")");
  auto* frameOption = app.add_option("--frame", frame, "Render the frame at this global beat headless and exit");
  auto* outOption = app.add_option("--out", options.out, "PNG file for --frame");
  std::string level;
  auto* levelOption = app.add_option("--level", level,
                                     "--frame renders at this scale of each side (0.15 to 1, as playing renders "
                                     "smaller) and writes the picture scaled up to --size as playing shows it");
  auto* levelRawOption = app.add_flag("--level-raw", options.levelRaw,
                                      "With --level, write the level's own pixels instead, before the upscale");
  auto* tracksOption = app.add_option("--tracks", tracks, "Print the scene and track values at this beat and exit");
  auto* startOption = app.add_option("--start", start, "Begin playing at this beat");
  auto* speedOption = app.add_option("--speed", speed, "Run time this many times faster (music plays only at 1)");
  std::string frameRate;
  auto* frameRateOption =
      app.add_option("--frame-rate", frameRate,
                     "While playing, render smaller when it must to hold this many frames per second, scaled up to "
                     "--size (default " + std::to_string(DefaultFrameRate) + "; 0 always renders at --size)");
  auto* profileOption = app.add_flag("--profile", options.profile,
                                     "Time every pass on the GPU and the host per frame; print a table at exit, "
                                     "and a playing run's pace");
  auto* profileCsvOption = app.add_option("--profile-csv", options.profileCsv, "Also write the profile to this CSV file");
  auto* musicOption = app.add_option("--music", options.music, std::string("The music file: MP3, OGG Vorbis, FLAC or WAV (default ") + ProductionMusic + " in the working folder)");
  std::string clock;
  auto* devOption = app.add_flag("--dev", "Development mode: Space pauses, Left/Right step on the grid (Shift: by "
                                          "bars), Page Up/Down by bars (Shift: to scene starts), Home restarts, L "
                                          "loops the scene");
  auto* shadersOption = app.add_option("--shaders", options.shaders,
                                       "Read the shader files from this folder (the repository's shaders/ for the "
                                       "demo, the production's folder for --production); with --dev, rebuild the "
                                       "programs when one changes");
  // IsMember rejects any other word at parse time, so clock later holds "tick", "audio", or ""
  // when the option is not given.
  auto* clockOption = app.add_option("--clock", clock, "tick (default) or audio: what moves the beats while playing")
                          ->check(CLI::IsMember({"tick", "audio"}));
  std::string fps, from, to, shard;
  auto* exportOption = app.add_option(
      "--export", options.exportOut,
      "Render frames headless at --fps: into this folder as NNNNNN.png (the global frame index), or into a video "
      "when the name ends in .mp4 or .mkv (through ffmpeg, music muxed in)");
  auto* fpsOption = app.add_option("--fps", fps, "Frames per second of --export, 1 to 1000: frame k shows second k/fps");
  auto* fromOption = app.add_option("--from", from, "--export only frames at or after this beat (default 0)");
  auto* toOption = app.add_option("--to", to, "--export only frames before this beat (default " + endBeat + ", the end)");
  auto* shardOption = app.add_option("--shard", shard,
                                     "I/N: --export the I-th of N contiguous parts of the frames (into a folder); "
                                     "frames already there are skipped");
  auto* timelineOption = app.add_option("--timeline", options.timelineFile,
                                        "Play (render, export, list) the timeline in this TOML file instead of the "
                                        "built-in one (see docs/timeline.md); with --dev, reread it when it changes");
  auto* timelineOutOption = app.add_option("--timeline-out", options.timelineOut,
                                           "Write the timeline (the built-in one, or --timeline's) as a TOML file and exit");
  auto* productionOption =
      app.add_option("--production", options.productionDir,
                     "Play (render, export, list, develop) the production in this folder instead of the built-in "
                     "demo: its production.toml, timeline, shaders and music (see docs/production.md); without "
                     "it, a production.toml in the program's own folder plays");
  auto* productionOutOption =
      app.add_option("--production-out", options.productionOut,
                     "Write what would play (the demo, or --production's) as a production folder, new or empty, "
                     "and exit");
  auto* newOption = app.add_option("--new", options.newDir,
                                   "Write a small production to start from into this folder, new or empty, and exit "
                                   "(see docs/production.md)");
  // CLI11 enforces these needs/excludes rules inside app.parse and throws a ParseError; for
  // example, --level without --frame is rejected before any file is read.
  profileOption->excludes(tracksOption);
  profileCsvOption->excludes(tracksOption);
  frameOption->needs(outOption);
  levelOption->needs(frameOption);
  levelRawOption->needs(levelOption);
  outOption->needs(frameOption);
  frameOption->excludes(tracksOption);
  // --start, --speed and --frame-rate only change playing, so they cannot go with the two headless
  // modes.
  for (auto* playOnly : {startOption, speedOption, frameRateOption}) {
    playOnly->excludes(frameOption);
    playOnly->excludes(tracksOption);
  }
  app.get_option("--windowed")->excludes(frameOption)->excludes(tracksOption);
  // --export cannot run without --fps, and its own options (--fps, --from, --to, --shard) are
  // refused without --export.
  exportOption->needs(fpsOption);
  for (auto* exportOnly : {fpsOption, fromOption, toOption, shardOption}) exportOnly->needs(exportOption);
  for (auto* other : {frameOption, tracksOption, startOption, speedOption, frameRateOption,
                      app.get_option("--windowed")}) {
    exportOption->excludes(other);
  }
  musicOption->excludes(frameOption)->excludes(tracksOption);
  for (auto* offline : {frameOption, tracksOption, exportOption}) {
    devOption->excludes(offline);
    clockOption->excludes(offline);
  }
  for (auto* other : {frameOption, tracksOption, exportOption, devOption, startOption, speedOption, frameRateOption,
                      profileOption,
                      profileCsvOption, musicOption, clockOption, app.get_option("--windowed")}) {
    timelineOutOption->excludes(other);
    // --music is the one option --production-out may still take; --timeline-out refuses it with
    // all the rest.
    if (other != musicOption) productionOutOption->excludes(other);
  }
  productionOutOption->excludes(timelineOutOption);
  // The production --new writes is its own: no other option has a say in it.
  for (CLI::Option* other : app.get_options()) {
    if (other != newOption && other != app.get_help_ptr() && other != app.get_version_ptr()) newOption->excludes(other);
  }

  try {
    // In CLI11, CallForHelp and CallForVersion are kinds of ParseError, so they must be caught
    // before the general handler; otherwise help would print as an error and exit with 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::printf("%s", app.help().c_str());
    parsed.exitCode = 0;
    return parsed;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    parsed.exitCode = 0;
    return parsed;
  } catch (const CLI::ParseError& e) {
    // The parser quotes what it could not take: shown whole, on one line.
    std::fprintf(stderr, "beatmarch: %s (see --help)\n", Printable(e.what()).c_str());
    parsed.exitCode = BadCommandLine;
    return parsed;
  }

  // A production or timeline that will not do stops the run before anything
  // else: one line naming the file, line and column, and what in it. A
  // production named on the command line wins over one packaged beside the
  // program.
  if (!productionOption->count() && !newOption->count()) options.productionDir = PackagedProductionFolder();
  // Reached with --production, or when a packaged folder was found; otherwise options keep what
  // Options starts with.
  if (productionOption->count() || !options.productionDir.empty()) {
    Production& read = ProductionRead();
    if (const std::string problem = ReadProductionFolder(options.productionDir, read); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: %s\n", Printable(problem).c_str());
      parsed.exitCode = BadCommandLine;
      return parsed;
    }
    // From here on, options point into the static production; its size becomes the default that
    // --size may still override below, and its music is used only when --music was not given.
    options.production = &read;
    options.timeline = &read.timeline;
    options.width = read.width;
    options.height = read.height;
    if (!musicOption->count()) options.music = MusicPath(read);
  }
  // Development mode reads the shader folder itself, and watches it.
  if (shadersOption->count() && !devOption->count()) {
    Production& edited = ProductionEdited();
    // This copies the production chosen so far, so the shader files replace only its shaders and
    // it keeps its timeline, size and music.
    edited = *options.production;
    if (const std::string problem = ReadShaderFiles(options.shaders, edited); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: --shaders: %s\n", Printable(problem).c_str());
      parsed.exitCode = BadCommandLine;
      return parsed;
    }
    options.production = &edited;
    options.timeline = &edited.timeline;
  }
  if (timelineOption->count()) {
    LoadedTimeline& loaded = TimelineRead();
    // The timeline is read against options.production, which by now may be the --shaders copy, so
    // the timeline is loaded against the shaders that will run.
    if (const std::string problem = LoadTimelineFile(options.timelineFile, *options.production, loaded);
        !problem.empty()) {
      std::fprintf(stderr, "beatmarch: %s\n", Printable(problem).c_str());
      parsed.exitCode = BadCommandLine;
      return parsed;
    }
    options.timeline = &loaded.view;
  }
  // Every beat check below uses this end; for example, with a timeline ending at 408, --frame 500
  // is refused, and --to defaults to 408.
  const double timelineEnd = TimelineEnd(*options.timeline);
  const std::string timelineEndText = Number(timelineEnd);
  options.toBeat = timelineEnd;

  if (profileCsvOption->count()) options.profile = true;
  // Each option that is given sets its own mode; the rules above keep these four apart, and
  // --frame, --tracks or --export set theirs further down.
  if (devOption->count()) options.mode = RunMode::Dev;
  if (timelineOutOption->count()) options.mode = RunMode::TimelineOut;
  if (productionOutOption->count()) options.mode = RunMode::ProductionOut;
  if (newOption->count()) options.mode = RunMode::New;
  options.audioClock = clock == "audio";
  std::string error;
  // Each later check runs only while error is empty, so only the first bad value is reported.
  if (sizeOption->count()) error = CheckSize("--size", size, options.width, options.height);
  if (error.empty() && frameOption->count()) {
    options.mode = RunMode::Frame;
    error = CheckBeat("--frame", frame, timelineEnd, options.beat);
  }
  if (error.empty() && levelOption->count()) error = CheckLevel("--level", level, options.level);
  if (error.empty() && tracksOption->count()) {
    options.mode = RunMode::Tracks;
    error = CheckBeat("--tracks", tracks, timelineEnd, options.beat);
  }
  if (error.empty() && exportOption->count()) {
    options.mode = RunMode::Export;
    error = CheckFps("--fps", fps, options.fps);
  }
  if (error.empty() && fromOption->count()) error = CheckBeat("--from", from, timelineEnd, options.fromBeat);
  if (error.empty() && toOption->count()) error = CheckEndBeat("--to", to, timelineEnd, options.toBeat);
  // Given only one of --from and --to, the message fills in the other: 0 for --from, the
  // timeline's end for --to; for example, --from 100 --to 50 prints "--from 100 does not lie
  // before --to 50".
  if (error.empty() && options.fromBeat >= options.toBeat) {
    error = "--from " + (from.empty() ? "0" : from) + " does not lie before --to " + (to.empty() ? timelineEndText : to);
  }
  if (error.empty() && shardOption->count()) {
    // ParseShard accepts text such as "3/8", with 1 <= I <= N <= 100000, and fills in the index
    // and the count.
    if (!ParseShard(shard, options.shardIndex, options.shardCount)) {
      error = "--shard: \"" + ShownInput(shard) + "\" is not I/N with 1 <= I <= N <= 100000";
    } else if (IsVideoName(options.exportOut)) {
      error = "--shard exports into a folder of PNGs, not into a video (join the folder afterwards)";
    }
  }
  if (error.empty() && startOption->count()) error = CheckBeat("--start", start, timelineEnd, options.startBeat);
  if (error.empty() && speedOption->count()) error = CheckSpeed("--speed", speed, options.speed);
  if (error.empty() && frameRateOption->count()) error = CheckFrameRate("--frame-rate", frameRate, options.frameRate);
  // The parsed options are still returned with the error, but main stops on any exitCode that is 0
  // or more.
  if (!error.empty()) {
    std::fprintf(stderr, "beatmarch: %s\n", error.c_str());
    parsed.exitCode = BadCommandLine;
  }
  return parsed;
}
