// Music loading on SDL's dummy audio driver: a real MP3 loads and plays; a
// damaged one still plays what it holds; a file that cannot be music leaves
// the handles empty. Each says at most one line, ours, naming the cause: the
// decoder's own diagnostics never reach stderr.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/audio.h"

namespace {

std::string TempPath(const char* name) { return testing::TempDir() + name; }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(Audio, LoadsAnMp3AndNamesWhyAFileCannotBeMusic) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(InitAudio());
  SetMasterVolume(1.0f);

  const std::string tone = TempPath("tone.mp3");
  const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 -ac 2 -ar 48000 " + tone;
  ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg is needed to make a test MP3";
  const std::string mp3 = ReadBytes(tone);

  const std::string truncated = TempPath("truncated.mp3"), padded = TempPath("padded.mp3");
  const std::string empty = TempPath("empty.mp3"), garbage = TempPath("garbage.mp3"), folder = TempPath("folder.mp3");
  WriteBytes(truncated, mp3.substr(0, mp3.size() / 2));
  WriteBytes(padded, mp3 + std::string(4 << 20, '\0'));
  WriteBytes(empty, "");
  WriteBytes(garbage, "not an mp3 at all");
  mkdir(folder.c_str(), 0755);

  const struct {
    std::string path;
    bool loads;
    const char* cause;  // null: nothing at all may be said
  } cases[] = {
      {tone, true, nullptr},
      {truncated, true, nullptr},  // plays what it holds
      {padded, true, nullptr},
      {TempPath("missing.mp3"), false, "cannot be opened (No such file or directory)"},
      {folder, false, "is a folder"},
      {empty, false, "is empty"},
      {garbage, false, "is not an MP3"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    Sample* sample = LoadSample(c.path.c_str());
    Channel* channel = SampleChannel(sample);
    PlayChannel(channel, 0.5);
    PlayChannel(channel, 100.0);  // past the end: plays nothing, must not read past the sample
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(sample != nullptr, c.loads) << c.path;
    EXPECT_EQ(channel != nullptr, c.loads) << c.path;
    if (!c.cause) {
      EXPECT_EQ(said, "") << c.path;
    } else {
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.path << ": " << said;
      EXPECT_EQ(said.rfind("beatmarch: the music \"" + c.path + "\" " + c.cause, 0), 0u) << said;
      EXPECT_NE(said.find("the demo runs silent"), std::string::npos) << said;
    }
    FreeChannel(channel);
    FreeSample(sample);
  }
}

// The music's position, which --clock audio moves the beats by: unknown
// before the mixer plays a buffer, then from where the channel started,
// moving on with the playback (the dummy driver plays in real time), held
// when stopped, and from the new place when started again.
TEST(Audio, TheChannelPositionFollowsThePlayback) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(InitAudio());
  const std::string tone = TempPath("long-tone.mp3");
  const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=20 -ac 1 -ar 44100 " + tone;
  ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg is needed to make a test MP3";
  Sample* sample = LoadSample(tone.c_str());
  Channel* channel = SampleChannel(sample);
  ASSERT_NE(channel, nullptr);
  EXPECT_LT(ChannelSeconds(channel), 0) << "not played yet";

  using Clock = std::chrono::steady_clock;
  const auto waitForPosition = [&] {
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    while (ChannelSeconds(channel) < 0 && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ChannelSeconds(channel);
  };
  PlayChannel(channel, 5.0);
  const double first = waitForPosition();
  const auto started = Clock::now();
  EXPECT_GE(first, 5.0);
  EXPECT_LT(first, 5.25);

  double last = first;
  while (Clock::now() - started < std::chrono::seconds(1)) {
    const double now = ChannelSeconds(channel);
    ASSERT_GE(now, last) << "the position went back";
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_NEAR(ChannelSeconds(channel) - first, wall, 0.25);

  StopChannel(channel);
  const double stopped = ChannelSeconds(channel);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(ChannelSeconds(channel) - stopped, 1024.0 / 44100 + 1e-3) << "at most the buffer it had mixed";

  PlayChannel(channel, 12.0);
  const double again = waitForPosition();
  EXPECT_GE(again, 12.0);
  EXPECT_LT(again, 12.25);
  FreeChannel(channel);
  FreeSample(sample);
}
