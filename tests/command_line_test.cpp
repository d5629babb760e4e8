// Command-line parsing: accepted forms, and every bad form exits with 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "modes/option_values.h"

namespace {

struct Outcome {
  ParsedCommandLine parsed;
  std::string said;  // stderr
};

// Runs the parser as main would see it. The program name goes in front as argv[0], and argv points
// into the buffers of this by-value copy of words, which live until the call returns. Whatever the
// parser prints to standard output is captured and dropped, and standard error is kept as what it
// said.
Outcome Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "beatmarch");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // exitCode -1 marks a line the program goes on to run. The tests expect 0 after --help or
  // --version and 2 after any bad form.
  Outcome outcome{ParseCommandLine(int(argv.size()), argv.data()), ""};
  testing::internal::GetCapturedStdout();
  outcome.said = testing::internal::GetCapturedStderr();
  return outcome;
}

}  // namespace

TEST(CommandLine, NoArgumentsIsTheProduction) {
  const ParsedCommandLine parsed = Parse({}).parsed;
  // With no words the run is the demo, full screen at 1280x720, from beat 0 at normal speed.
  EXPECT_EQ(parsed.exitCode, -1);
  EXPECT_EQ(parsed.options.mode, RunMode::Demo);
  EXPECT_FALSE(parsed.options.windowed);
  EXPECT_EQ(parsed.options.width, 1280);
  EXPECT_EQ(parsed.options.height, 720);
  EXPECT_EQ(parsed.options.startBeat, 0);
  EXPECT_EQ(parsed.options.speed, 1);
}

TEST(CommandLine, AcceptedForms) {
  // 100.5 is exact in binary, so the parsed beat can be compared with ==.
  const ParsedCommandLine frame = Parse({"--frame", "100.5", "--out", "x.png", "--size", "160x90"}).parsed;
  EXPECT_EQ(frame.exitCode, -1);
  EXPECT_EQ(frame.options.mode, RunMode::Frame);
  EXPECT_EQ(frame.options.beat, 100.5);
  EXPECT_EQ(frame.options.out, "x.png");
  EXPECT_EQ(frame.options.width, 160);
  EXPECT_EQ(frame.options.height, 90);

  // 65536 is the top of the accepted size range; 65537x90 fails in the bad forms.
  const ParsedCommandLine play = Parse({"--windowed", "--start", "216", "--speed", "4", "--size", "65536x1"}).parsed;
  EXPECT_EQ(play.exitCode, -1);
  EXPECT_TRUE(play.options.windowed);
  EXPECT_EQ(play.options.startBeat, 216);
  EXPECT_EQ(play.options.speed, 4);
  EXPECT_EQ(play.options.width, 65536);

  const ParsedCommandLine profiled = Parse({"--frame", "1", "--out", "x.png", "--profile-csv", "p.csv"}).parsed;
  EXPECT_EQ(profiled.exitCode, -1);
  EXPECT_TRUE(profiled.options.profile) << "--profile-csv implies --profile";
  EXPECT_EQ(profiled.options.profileCsv, "p.csv");
  EXPECT_TRUE(Parse({"--profile"}).parsed.options.profile);

  const ParsedCommandLine exported =
      Parse({"--export", "frames", "--fps", "60", "--from", "16.5", "--to", "408", "--shard", "3/7", "--music", "m.mp3"})
          .parsed;
  EXPECT_EQ(exported.exitCode, -1);
  EXPECT_EQ(exported.options.mode, RunMode::Export);
  EXPECT_EQ(exported.options.exportOut, "frames");
  EXPECT_EQ(exported.options.fps, 60);
  EXPECT_EQ(exported.options.fromBeat, 16.5);
  EXPECT_EQ(exported.options.toBeat, 408);
  EXPECT_EQ(exported.options.shardIndex, 3);
  EXPECT_EQ(exported.options.shardCount, 7);
  EXPECT_EQ(exported.options.music, "m.mp3");
  // Without --from and --to an export covers the whole timeline, beats 0 to 408, as one shard. The
  // upper-case .MKV ending still counts as video, and 1000 is the highest --fps accepted.
  const ParsedCommandLine video = Parse({"--export", "demo.MKV", "--fps", "1000"}).parsed;
  EXPECT_EQ(video.exitCode, -1);
  EXPECT_EQ(video.options.fromBeat, 0);
  EXPECT_EQ(video.options.toBeat, 408);
  EXPECT_EQ(video.options.shardCount, 1);
  EXPECT_TRUE(IsVideoName(video.options.exportOut));
  EXPECT_EQ(Parse({}).parsed.options.music, "marvolt4.mp3");

  // --tracks takes a beat, which lands in options.beat; PlainDecimals relies on this.
  const ParsedCommandLine tracks = Parse({"--tracks", "0"}).parsed;
  EXPECT_EQ(tracks.options.mode, RunMode::Tracks);
  EXPECT_EQ(Parse({"--help"}).parsed.exitCode, 0);
  // --version answers as --help does, before anything else on the line is
  // judged.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"--version"}, {"--frame", "3", "--version"}}) {
    // The second line holds --frame without --out, which alone exits with 2. --version must answer
    // 0 and say nothing on stderr before that check runs.
    const Outcome version = Parse(words);
    EXPECT_EQ(version.parsed.exitCode, 0) << words.size() << " words";
    EXPECT_EQ(version.said, "") << words.size() << " words";
  }
}

TEST(CommandLine, PlainDecimals) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"16", 16}, {"+5", 5}, {"7.", 7}, {".5", 0.5}, {"0.25", 0.25}, {"-0", 0}, {"-0.0", 0}};
  // Each text goes through --tracks, whose beat is the parsed value. A sign and a leading or
  // trailing dot are accepted, and -0 and -0.0 must come out as +0.
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = Parse({"--tracks", c.text}).parsed;
    EXPECT_EQ(parsed.exitCode, -1) << c.text;
    EXPECT_EQ(parsed.options.beat, c.value) << c.text;
    EXPECT_FALSE(std::signbit(parsed.options.beat)) << c.text << " must read as +0, never -0";
  }
  // 0.01 and 1000 are the accepted ends of the speed range (0.0099 and 1000.5 fail). Comparing
  // with std::stod checks that the parser yields the same double for these texts.
  for (const char* speed : {"0.01", "1000"}) EXPECT_EQ(Parse({"--speed", speed}).parsed.options.speed, std::stod(speed));
  for (const char* level : {"0.15", "0.52", "1"}) {
    // --level needs --frame, and --level-raw needs --level (the bad forms name --frame or --level
    // when either is missing). 0.15 and 1 are the accepted ends of the level range.
    const Options options = Parse({"--frame", "10", "--out", "x.png", "--level", level, "--level-raw"}).parsed.options;
    EXPECT_EQ(options.level, std::stod(level));
    EXPECT_TRUE(options.levelRaw);
  }
}

// Every bad form exits with 2 and says one line that names the real reason.
TEST(CommandLine, BadFormsExitWithTwoAndOneLine) {
  // The reason is a fragment searched for anywhere in the message, so a case pins only the part
  // that names its cause. 407.99999 is below 408 as a double, but floats near 408 are 2^-15 apart
  // (about 3.05e-5), so it rounds to 408, the end. 1e9 and 1e-320 fail as exponent forms, while
  // 400 nines are a plain decimal that lies outside the timeline. A 30-digit --fps is reported as
  // out of range, not as unreadable.
  const struct {
    std::vector<std::string> words;
    std::string reason;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--size", "0x90"}, "from 1 to 65536"},
      {{"--size", "160x"}, "from 1 to 65536"},
      {{"--size", "160x90x2"}, "from 1 to 65536"},
      {{"--size", "65537x90"}, "from 1 to 65536"},
      {{"--size", "-160x90"}, "from 1 to 65536"},
      {{"--size", "1.5x90"}, "from 1 to 65536"},
      {{"--size", "160X90"}, "from 1 to 65536"},
      {{"--frame", "nan", "--out", "x.png"}, "not a plain decimal"},
      {{"--frame", "inf", "--out", "x.png"}, "not a plain decimal"},
      {{"--frame", "12abc", "--out", "x.png"}, "not a plain decimal"},
      {{"--tracks", "0x10"}, "not a plain decimal"},
      {{"--tracks", " 5"}, "not a plain decimal"},
      {{"--tracks", "5 "}, "not a plain decimal"},
      {{"--tracks", "1e-320"}, "not a plain decimal"},
      {{"--tracks", "1e2"}, "not a plain decimal"},
      {{"--tracks", "."}, "not a plain decimal"},
      {{"--tracks", "-"}, "not a plain decimal"},
      {{"--tracks", "1.2.3"}, "not a plain decimal"},
      {{"--tracks", ""}, "not a plain decimal"},
      {{"--frame", "408", "--out", "x.png"}, "outside the timeline"},
      {{"--frame", "407.99999", "--out", "x.png"}, "beat 407.99999 is 408 in the engine's 32-bit floats, past the end"},
      {{"--tracks", "407.99999"}, "is 408 in the engine's 32-bit floats, past the end of the timeline (0 to 408)"},
      {{"--frame", "-1", "--out", "x.png"}, "outside the timeline"},
      {{"--start", "1e9"}, "not a plain decimal"},
      {{"--start", std::string(400, '9')}, "outside the timeline"},
      {{"--frame", "10"}, "--out"},
      {{"--out", "x.png"}, "--frame"},
      {{"--speed", "0"}, "outside 0.01 to 1000"},
      {{"--speed", "-2"}, "outside 0.01 to 1000"},
      {{"--speed", "0.0099"}, "outside 0.01 to 1000"},
      {{"--speed", "1000.5"}, "outside 0.01 to 1000"},
      {{"--speed", "1e-30"}, "not a plain decimal"},
      {{"--speed", "fast"}, "not a plain decimal"},
      {{"--frame", "10", "--out", "x.png", "--tracks", "10"}, "excludes"},
      {{"--frame", "10", "--out", "x.png", "--windowed"}, "excludes"},
      {{"--frame", "10", "--out", "x.png", "--level", "0.1"}, "--level: 0.1 lies outside 0.15 to 1"},
      {{"--frame", "10", "--out", "x.png", "--level", "1.01"}, "--level: 1.01 lies outside 0.15 to 1"},
      {{"--frame", "10", "--out", "x.png", "--level", "half"}, "not a plain decimal"},
      {{"--level", "0.5"}, "--frame"},
      {{"--frame", "10", "--out", "x.png", "--level-raw"}, "--level"},
      {{"--tracks", "10", "--profile"}, "excludes"},
      {{"--tracks", "10", "--profile-csv", "p.csv"}, "excludes"},
      {{"--export", "out"}, "--fps"},
      {{"--fps", "30"}, "--export"},
      {{"--export", "out", "--fps", "0"}, "outside 1 to 1000"},
      {{"--export", "out", "--fps", "1001"}, "outside 1 to 1000"},
      {{"--export", "out", "--fps", "29.97"}, "not a whole number"},
      {{"--export", "out", "--fps", "-5"}, "-5 lies outside 1 to 1000"},
      {{"--export", "out", "--fps", std::string(30, '9')}, "lies outside 1 to 1000"},
      // Out of range is one message, whether negative, large or huge.
      {{"--frame-rate", "-1"}, "--frame-rate: -1 lies outside 0 (off) to 240"},
      {{"--frame-rate", "1000"}, "--frame-rate: 1000 lies outside 0 (off) to 240"},
      {{"--frame-rate", "100000"}, "--frame-rate: 100000 lies outside 0 (off) to 240"},
      {{"--frame-rate", "3O"}, "--frame-rate: \"3O\" is not a whole number"},
      {{"--export", "out", "--fps", "30", "--from", "20", "--to", "10"}, "does not lie before --to 10"},
      {{"--export", "out", "--fps", "30", "--from", "10", "--to", "10"}, "does not lie before --to 10"},
      {{"--export", "out", "--fps", "30", "--from", "408"}, "outside the timeline"},
      {{"--export", "out", "--fps", "30", "--to", "0"}, "outside the timeline"},
      {{"--export", "out", "--fps", "30", "--to", "408.5"}, "outside the timeline"},
      {{"--export", "out", "--fps", "30", "--shard", "0/2"}, "is not I/N"},
      {{"--export", "out", "--fps", "30", "--shard", "3/2"}, "is not I/N"},
      {{"--export", "out", "--fps", "30", "--shard", "1/0"}, "is not I/N"},
      {{"--export", "out", "--fps", "30", "--shard", "1-2"}, "is not I/N"},
      {{"--export", "out", "--fps", "30", "--shard", "a/b"}, "is not I/N"},
      {{"--export", "out", "--fps", "30", "--shard", "1/2/3"}, "is not I/N"},
      {{"--export", "out.mp4", "--fps", "30", "--shard", "1/2"}, "into a folder"},
      {{"--export", "out", "--fps", "30", "--frame", "1", "--out", "x.png"}, "excludes"},
      {{"--export", "out", "--fps", "30", "--speed", "2"}, "excludes"},
      {{"--export", "out", "--fps", "30", "--windowed"}, "excludes"},
      // A value is quoted whole and on one line, whoever words the message.
      {{"--size", "64x36\n"}, "\"64x36\\x0a\" is not WxH"},
      {{"--tracks", "5\x1b[2J"}, "\"5\\x1b[2J\" is not a plain decimal"},
      {{"--export", "out", "--fps", "\t30"}, "\"\\x0930\" is not a whole number"},
      {{"--export", "out", "--fps", "30", "--shard", "1/\r2"}, "\"1/\\x0d2\" is not I/N"},
      {{"--clock", "tick\naudio"}, "tick\\x0aaudio"},
      // And cut short when it is long.
      {{"--size", std::string(5000, 'x')}, "\"" + std::string(80, 'x') + "... (5000 bytes in all)\" is not WxH"},
  };
  // The words are joined only to name the case in a failure.
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& w : c.words) joined += w + " ";
    const Outcome outcome = Parse(c.words);
    EXPECT_EQ(outcome.parsed.exitCode, 2) << joined;
    // Exactly one newline is allowed, so even values holding a line break must come out escaped,
    // as \x0a.
    EXPECT_EQ(std::count(outcome.said.begin(), outcome.said.end(), '\n'), 1) << joined << ": " << outcome.said;
    EXPECT_NE(outcome.said.find(c.reason), std::string::npos) << joined << ": " << outcome.said;
  }
}

// Printable text stays as it is, UTF-8 included; what a terminal or a page
// would act on or drop (controls, a NUL, bytes that are not UTF-8) shows as
// \xNN, byte by byte.
TEST(OptionValues, PrintableEscapesWhatIsNotText) {
  // U+0085 decodes as valid UTF-8 yet is escaped, being a control. For a sequence cut short before
  // text, as "\xe2\x99x", only its own bytes are escaped and the x that follows stays as it is.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"64x36", "64x36"},
      {"a \"quoted\" \\ value", "a \"quoted\" \\ value"},
      {"1\u00d72 \u00e9t\u00e9 \u266a \U0001f3b5", "1\u00d72 \u00e9t\u00e9 \u266a \U0001f3b5"},
      {std::string("1\0x2", 4), "1\\x00x2"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"\xc2\x85", "\\xc2\\x85"},                    // U+0085, a C1 control
      {"\xff\xfe", "\\xff\\xfe"},                    // never UTF-8
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"\xe2\x99", "\\xe2\\x99"},                    // cut short at the end
      {"\xe2\x99x", "\\xe2\\x99x"},                  // cut short before text
  };
  // The expected text doubles as the failure label, since it prints readably where the input may
  // not.
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

// One rule for the container, whatever the case of the ending.
TEST(OptionValues, VideoContainerByEndingInAnyCase) {
  // The container comes from a .mp4 or .mkv ending, compared without regard to case: mp4 gives
  // "mp4" and mkv gives "matroska". A name that is only the ending, as .mkv, or only the word, as
  // mp4, has none, and clip.mkv.d ends in .d.
  const struct {
    const char* name;
    const char* container;
  } cases[] = {
      {"demo.mp4", "mp4"}, {"demo.MP4", "mp4"}, {"up.MKV", "matroska"}, {"a/b.mKv", "matroska"}, {"frames", ""},
      {"clip.mkv.d", ""},  {"mp4", ""},         {".mkv", ""},           {"clip.mov", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(VideoContainer(c.name), c.container) << c.name;
    // IsVideoName must agree with VideoContainer: a name is video exactly when its container is
    // not empty.
    EXPECT_EQ(IsVideoName(c.name), *c.container != '\0') << c.name;
  }
}
