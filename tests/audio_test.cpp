// Music loading on SDL's dummy audio driver: a real MP3 loads and plays, a
// missing or undecodable file leaves the handles empty with one message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/audio.h"

namespace {

std::string TempPath(const char* name) { return testing::TempDir() + name; }

}  // namespace

TEST(Audio, LoadsAnMp3AndReportsFilesItCannotUse) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(InitAudio());
  SetMasterVolume(1.0f);

  const std::string tone = TempPath("tone.mp3");
  const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 -ac 2 -ar 48000 " + tone;
  ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg is needed to make a test MP3";
  Sample* sample = LoadSample(tone.c_str());
  ASSERT_NE(sample, nullptr);
  Channel* channel = SampleChannel(sample);
  ASSERT_NE(channel, nullptr);
  PlayChannel(channel, 0.5);
  PlayChannel(channel, 100.0);  // past the end: plays nothing, must not read past the sample

  const std::string garbage = TempPath("garbage.mp3");
  std::ofstream(garbage) << "not an mp3 at all";
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {{TempPath("missing.mp3"), "cannot open"}, {garbage, "cannot decode"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    Sample* none = LoadSample(c.path.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(none, nullptr) << c.path;
    EXPECT_EQ(SampleChannel(none), nullptr);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_NE(said.find("runs silent"), std::string::npos) << said;
    PlayChannel(nullptr, 0);  // an empty handle plays nothing
  }
}
