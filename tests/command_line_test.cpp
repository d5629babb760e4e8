// Command-line parsing: accepted forms, and every bad form exits with 2.
#include <gtest/gtest.h>

#include <vector>

#include "host/command_line.h"

namespace {

ParsedCommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "beatmarch");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ParsedCommandLine parsed = ParseCommandLine(int(argv.size()), argv.data());
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return parsed;
}

}  // namespace

TEST(CommandLine, NoArgumentsIsTheProduction) {
  const ParsedCommandLine parsed = Parse({});
  EXPECT_EQ(parsed.exitCode, -1);
  EXPECT_EQ(parsed.options.mode, RunMode::Demo);
  EXPECT_FALSE(parsed.options.windowed);
  EXPECT_EQ(parsed.options.width, 1280);
  EXPECT_EQ(parsed.options.height, 720);
  EXPECT_EQ(parsed.options.startBeat, 0);
  EXPECT_EQ(parsed.options.speed, 1);
}

TEST(CommandLine, AcceptedForms) {
  const ParsedCommandLine frame = Parse({"--frame", "100.5", "--out", "x.png", "--size", "160x90"});
  EXPECT_EQ(frame.exitCode, -1);
  EXPECT_EQ(frame.options.mode, RunMode::Frame);
  EXPECT_EQ(frame.options.beat, 100.5);
  EXPECT_EQ(frame.options.out, "x.png");
  EXPECT_EQ(frame.options.width, 160);
  EXPECT_EQ(frame.options.height, 90);

  const ParsedCommandLine play = Parse({"--windowed", "--start", "216", "--speed", "4", "--size", "16384x1"});
  EXPECT_EQ(play.exitCode, -1);
  EXPECT_TRUE(play.options.windowed);
  EXPECT_EQ(play.options.startBeat, 216);
  EXPECT_EQ(play.options.speed, 4);
  EXPECT_EQ(play.options.width, 16384);

  const ParsedCommandLine tracks = Parse({"--tracks", "0"});
  EXPECT_EQ(tracks.options.mode, RunMode::Tracks);
  EXPECT_EQ(Parse({"--help"}).exitCode, 0);
}

TEST(CommandLine, BadFormsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"stray"},
      {"--size", "0x90"},
      {"--size", "160x"},
      {"--size", "160x90x2"},
      {"--size", "16385x90"},
      {"--size", "-160x90"},
      {"--size", "1.5x90"},
      {"--size", "160X90"},
      {"--frame", "nan", "--out", "x.png"},
      {"--frame", "inf", "--out", "x.png"},
      {"--frame", "12abc", "--out", "x.png"},
      {"--frame", "408", "--out", "x.png"},
      {"--frame", "407.99999", "--out", "x.png"},  // 408 in the engine's float beats
      {"--tracks", "407.99999"},
      {"--frame", "-1", "--out", "x.png"},
      {"--frame", "10"},
      {"--out", "x.png"},
      {"--tracks", ""},
      {"--start", "1e9"},
      {"--speed", "0"},
      {"--speed", "-2"},
      {"--speed", "fast"},
      {"--frame", "10", "--out", "x.png", "--tracks", "10"},
      {"--frame", "10", "--out", "x.png", "--windowed"},
  };
  for (const auto& words : cases) {
    std::string joined;
    for (const auto& w : words) joined += w + " ";
    EXPECT_EQ(Parse(words).exitCode, 2) << joined;
  }
}
