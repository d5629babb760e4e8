// Music on SDL's dummy audio driver, which plays in real time: a real MP3,
// OGG Vorbis, FLAC or WAV loads and plays to its end; a damaged one still
// plays what it holds; a file that cannot be music, or whose first bytes are
// none of those formats', leaves the handles empty, and so does one that
// starts like one of them and holds garbage after. Each says at most one
// line, ours, naming the cause: the decoder's own diagnostics never reach
// stderr, neither while it opens the file nor while it decodes on the
// mixer's thread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/audio.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string TempPath(const char* name) { return testing::TempDir() + name; }

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An ID3v2.4 tag of `size` bytes of padding, its size written seven bits to a
// byte as the format has it, with the footer that repeats the header when
// asked for.
std::string Id3Tag(int size, bool footer) {
  const std::string sizeBytes = {char((size >> 21) & 0x7F), char((size >> 14) & 0x7F), char((size >> 7) & 0x7F),
                                 char(size & 0x7F)};
  const char flags = footer ? 0x10 : 0;
  std::string tag = std::string("ID3\x04\x00", 5) + flags + sizeBytes + std::string(size, '\0');
  if (footer) tag += std::string("3DI\x04\x00", 5) + flags + sizeBytes;
  return tag;
}

// Whether the cause is the decoder's refusal, which MusicFileProblem cannot
// foresee: it reads the first bytes only.
bool TheDecoderSaysIt(const char* cause) {
  const std::string text = cause ? cause : "";
  const std::string ending = " the decoder can read";
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// True once the channel has stopped by itself, within a few seconds.
bool WaitUntilEnded(Channel* channel) {
  if (!channel) return false;
  const auto giveUp = Clock::now() + std::chrono::seconds(5);
  while (!ChannelEnded(channel) && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ChannelEnded(channel);
}

}  // namespace

TEST(Audio, LoadsEachFormatAndNamesWhyAFileCannotBeMusic) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(InitAudio());
  SetMasterVolume(1.0f);

  // Two seconds each: ffmpeg's MP3 starts with an ID3v2 tag, the bare one
  // with its first frame. ffmpeg's WAV of 24-bit samples takes the extensible
  // format chunk, and its ADPCM one holds samples the player refuses.
  const std::string tone = TempPath("tone.mp3"), bare = TempPath("bare.mp3"), png = TempPath("picture.png");
  const std::string ogg = TempPath("tone.ogg"), opus = TempPath("tone.opus.ogg"), flac = TempPath("tone.flac");
  const std::string wav = TempPath("tone.wav"), floatWav = TempPath("float.wav"), wav24 = TempPath("tone24.wav");
  const std::string adpcm = TempPath("adpcm.wav");
  const std::string sine = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 ";
  const std::string make = sine + "-ac 2 -ar 48000 " + tone + " && " + sine + "-id3v2_version 0 " + bare + " && " +
                           sine + "-c:a libvorbis " + ogg + " && " + sine + "-c:a libopus -f ogg " + opus + " && " +
                           sine + "-ac 2 " + flac + " && " + sine + wav + " && " + sine + "-c:a pcm_f32le -ar 22050 " +
                           floatWav + " && " + sine + "-c:a pcm_s24le " + wav24 + " && " + sine +
                           "-c:a adpcm_ms " + adpcm + " && ffmpeg -loglevel error -y -f lavfi -i color=s=8x8 " +
                           "-frames:v 1 " + png;
  ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg is needed to make the test files";
  const std::string mp3 = ReadBytes(tone), bareMp3 = ReadBytes(bare);

  std::mt19937 generator(408);
  std::string random(1 << 16, '\0');
  for (char& byte : random) byte = char(generator());

  // The damage lies in the last half second, which the cases play.
  const std::string truncated = TempPath("truncated.mp3"), padded = TempPath("padded.mp3");
  const std::string spliced = TempPath("spliced.mp3"), footed = TempPath("footed.mp3");
  const std::string empty = TempPath("empty.mp3"), text = TempPath("text.mp3"), folder = TempPath("folder.mp3");
  const std::string noise = TempPath("noise.mp3"), tagThenText = TempPath("tag-then-text.mp3");
  const std::string tagPastEnd = TempPath("tag-past-end.mp3"), fifo = TempPath("fifo.mp3");
  const std::string stacked = TempPath("stacked.mp3"), zeroPadded = TempPath("zero-padded.mp3");
  const std::string zerosOnly = TempPath("zeros-only.mp3");
  WriteBytes(truncated, mp3.substr(0, mp3.size() * 9 / 10));
  WriteBytes(padded, mp3 + std::string(4 << 20, '\0'));
  WriteBytes(spliced, mp3.substr(0, mp3.size() * 85 / 100) + random.substr(0, 5000) + mp3.substr(mp3.size() * 85 / 100));
  WriteBytes(footed, Id3Tag(300, true) + bareMp3);
  WriteBytes(empty, "");
  WriteBytes(text, "not an mp3 at all");
  WriteBytes(noise, random);
  WriteBytes(tagThenText, Id3Tag(300, false) + "not an mp3 at all");
  WriteBytes(tagPastEnd, Id3Tag(300, false).substr(0, 200));
  // Taggers stack tags, and pad one with zeros past the size it states.
  WriteBytes(stacked, Id3Tag(100, false) + Id3Tag(200, true) + bareMp3);
  WriteBytes(zeroPadded, Id3Tag(300, false) + std::string(1000, '\0') + bareMp3);
  WriteBytes(zerosOnly, Id3Tag(300, false) + std::string(1 << 20, '\0'));
  // Each format's first bytes, or its whole opening (the Ogg page with the
  // Vorbis header, FLAC's stream information, WAV's format chunk), then noise.
  const std::string oggMagic = TempPath("ogg-magic.ogg"), oggOpening = TempPath("ogg-opening.ogg");
  const std::string flacMagic = TempPath("flac-magic.flac"), flacOpening = TempPath("flac-opening.flac");
  const std::string flacCut = TempPath("flac-cut.flac");
  const std::string wavMagic = TempPath("wav-magic.wav"), wavOpening = TempPath("wav-opening.wav");
  const std::string taggedFlac = TempPath("tagged.flac"), junkFirst = TempPath("junk-first.wav");
  const std::string wavBytes = ReadBytes(wav);
  WriteBytes(oggMagic, "OggS" + random);
  WriteBytes(oggOpening, ReadBytes(ogg).substr(0, 58) + random);
  WriteBytes(flacMagic, "fLaC" + random);
  WriteBytes(flacOpening, ReadBytes(flac).substr(0, 42) + random);
  // ffmpeg's FLAC pads its metadata with 8 KB; this one ends in the padding.
  WriteBytes(flacCut, ReadBytes(flac).substr(0, 1000));
  WriteBytes(wavMagic, "RIFF" + random.substr(0, 4) + "WAVE" + random);
  WriteBytes(wavOpening, wavBytes.substr(0, 36) + random);
  // libFLAC skips a plain tag, but not a footer or zeros after it.
  WriteBytes(taggedFlac, Id3Tag(300, false) + ReadBytes(flac));
  // Writers that may turn the file into RF64 later reserve a chunk ahead of
  // the format chunk.
  WriteBytes(junkFirst, wavBytes.substr(0, 12) + std::string("JUNK\x1c\0\0\0", 8) + std::string(28, '\0') +
                            wavBytes.substr(12));
  mkdir(folder.c_str(), 0755);
  mkfifo(fifo.c_str(), 0644);  // opening it to read would wait for a writer

  const struct {
    std::string path;
    bool loads;
    const char* cause;  // null: nothing at all may be said
  } cases[] = {
      {tone, true, nullptr},
      {bare, true, nullptr},
      {footed, true, nullptr},
      {stacked, true, nullptr},
      {zeroPadded, true, nullptr},
      {truncated, true, nullptr},  // plays what it holds
      {padded, true, nullptr},
      {spliced, true, nullptr},
      {ogg, true, nullptr},
      {flac, true, nullptr},
      {taggedFlac, true, nullptr},
      {wav, true, nullptr},
      {floatWav, true, nullptr},
      {wav24, true, nullptr},
      {junkFirst, true, nullptr},
      {TempPath("missing.mp3"), false, "cannot be opened (No such file or directory)"},
      {folder, false, "is a folder"},
      {fifo, false, "is not a file"},
      {empty, false, "is empty"},
      {text, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {noise, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {png, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {tagThenText, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {tagPastEnd, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {zerosOnly, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {opus, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {oggMagic, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {flacMagic, false, "is a FLAC file damaged before its first audio frame"},
      {wavMagic, false, "is not MP3, OGG Vorbis, FLAC or WAV music"},
      {adpcm, false, "is a WAV file whose samples the decoder cannot read (it takes 8 to 32-bit PCM and 32 or 64-bit float)"},
      {oggOpening, false, "is not an OGG Vorbis file the decoder can read"},
      {flacOpening, false, "is a FLAC file damaged before its first audio frame"},
      {flacCut, false, "is a FLAC file damaged before its first audio frame"},
      {wavOpening, false, "is not a WAV file the decoder can read"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    Sample* sample = LoadSample(c.path.c_str());
    Channel* channel = SampleChannel(sample);
    PlayChannel(channel, 1.5);
    const bool ended = WaitUntilEnded(channel);
    const double endedAt = ChannelSeconds(channel);
    PlayChannel(channel, 100.0);  // past the end: plays nothing, must not read past the sample
    const bool endedAtOnce = WaitUntilEnded(channel);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(sample != nullptr, c.loads) << c.path;
    EXPECT_EQ(channel != nullptr, c.loads) << c.path;
    if (c.loads) {
      EXPECT_TRUE(ended) << c.path << ": still playing";
      EXPECT_GT(endedAt, 1.5) << c.path << ": ended without playing on from where it started";
      EXPECT_TRUE(endedAtOnce) << c.path << ": still playing past its end";
      EXPECT_LT(ChannelSeconds(channel), 0) << c.path << ": played past its end";
    }
    if (!c.cause) {
      EXPECT_EQ(said, "") << c.path;
    } else {
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.path << ": " << said;
      EXPECT_EQ(said.rfind("beatmarch: the music \"" + c.path + "\" " + c.cause + "; the demo runs silent\n", 0), 0u)
          << said;
    }
    EXPECT_EQ(MusicFileProblem(c.path.c_str()), c.cause && !TheDecoderSaysIt(c.cause) ? c.cause : "") << c.path;
    FreeChannel(channel);
    FreeSample(sample);
  }
}

// The music's position, which --clock audio moves the beats by: unknown
// before the mixer plays a buffer, then from where the channel started,
// moving on with the playback (the dummy driver plays in real time), held
// when stopped (which is not an end), from the new place when started again,
// and held at the music's end once it has played to it.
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
  EXPECT_FALSE(ChannelEnded(channel)) << "stopped, not ended";

  PlayChannel(channel, 12.0);
  const double again = waitForPosition();
  EXPECT_GE(again, 12.0);
  EXPECT_LT(again, 12.25);
  EXPECT_FALSE(ChannelEnded(channel));

  PlayChannel(channel, 19.5);
  ASSERT_TRUE(WaitUntilEnded(channel));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Its last buffer, which the music ends in, is not counted.
  EXPECT_NEAR(ChannelSeconds(channel), 20.0 - 1024.0 / 44100, 1024.0 / 44100 + 1e-3);
  FreeChannel(channel);
  FreeSample(sample);
}
