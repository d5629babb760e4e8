// Which frames an export renders, how its parts split the selection, the
// progress line and the encoder's command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "modes/export.h"
#include "modes/export_folder.h"
#include "modes/video_sink.h"
#include "modes/export_plan.h"
#include "modes/export_progress.h"

// Every selected frame's beat lies in the range, the frames just outside it
// do not, and the whole timeline at 60 fps is its 10,061 frames.
TEST(ExportPlan, SelectionHoldsExactlyTheFramesWhoseBeatsLieInTheRange) {
  const struct {
    int fps;
    double from, to;
    int64_t first, end;  // -1: only the bounds are checked
  } cases[] = {
      {60, 0, 408, 0, 10061}, {4, 10, 14, 17, 24}, {1, 0, 408, 0, 168}, {1000, 407.9, 408, -1, -1},
      {30, 16, 16.1, -1, -1}, {7, 123.45, 200, -1, -1},
  };
  for (const auto& c : cases) {
    const FrameRange range = SelectFrames(c.fps, BeatsPerSecond, c.from, c.to);
    const std::string what = std::to_string(c.fps) + " fps, beats " + std::to_string(c.from) + " to " + std::to_string(c.to);
    if (c.first >= 0) {
      EXPECT_EQ(range.first, c.first) << what;
      EXPECT_EQ(range.end, c.end) << what;
    }
    ASSERT_GT(range.Count(), 0) << what;
    EXPECT_GE(double(FrameBeat(range.first, c.fps, BeatsPerSecond)), c.from) << what;
    EXPECT_LT(double(FrameBeat(range.end - 1, c.fps, BeatsPerSecond)), c.to) << what;
    EXPECT_LT(FrameBeat(range.end - 1, c.fps, BeatsPerSecond), 408.0f) << what;
    if (range.first > 0) {
      EXPECT_LT(double(FrameBeat(range.first - 1, c.fps, BeatsPerSecond)), c.from) << what;
    }
    EXPECT_TRUE(double(FrameBeat(range.end, c.fps, BeatsPerSecond)) >= c.to || FrameBeat(range.end, c.fps, BeatsPerSecond) >= 408.0f) << what;
  }
  EXPECT_EQ(SelectFrames(1, BeatsPerSecond, 1, 1.2).Count(), 0) << "no frame at 1 fps between beats 1 and 1.2";
  EXPECT_FLOAT_EQ(FrameSeconds(150, 60), 2.5f);
  EXPECT_FLOAT_EQ(FrameBeat(150, 60, BeatsPerSecond), 2.5f * BeatsPerSecond);
}

// The parts are contiguous, cover the selection once, in order, and differ
// in size by at most one frame; more parts than frames leave some empty.
TEST(ExportPlan, ShardsSplitTheSelectionIntoContiguousNearEqualParts) {
  const FrameRange selections[] = {{0, 10061}, {17, 24}, {5, 6}, {100, 103}};
  for (const FrameRange& all : selections) {
    for (int count : {1, 2, 3, 7, 16}) {
      int64_t next = all.first, smallest = all.Count(), largest = 0;
      for (int index = 1; index <= count; ++index) {
        const FrameRange part = ShardOf(all, index, count);
        EXPECT_EQ(part.first, next) << "part " << index << " of " << count;
        next = std::max(part.end, part.first);
        smallest = std::min(smallest, part.Count());
        largest = std::max(largest, part.Count());
      }
      EXPECT_EQ(next, all.end) << count << " parts of " << all.Count();
      EXPECT_LE(largest - smallest, 1) << count << " parts of " << all.Count();
    }
  }
}

TEST(ExportProgress, LineShowsDoneTotalRateAndTimeLeft) {
  EXPECT_EQ(ProgressLine(0, 9800, 0, 10), "[..........]  0/9800 frames  -- fps  -- left");
  EXPECT_EQ(ProgressLine(4900, 9800, 2450, 10), "[#####.....]  4900/9800 frames  2 fps  40:50 left");
  EXPECT_EQ(ProgressLine(100, 9800, 200, 0), "100/9800 frames  0.5 fps  5:23:20 left");
  EXPECT_EQ(ProgressLine(7, 7, 1, 4), "[####]  7/7 frames  7 fps  0:00 left");
}

// The music starts at the first frame's second and lasts as long as the
// frames; an odd size is padded to even sides; the container is explicit.
TEST(ExportEncoder, CommandCarriesTheSizeRateOffsetAndContainer) {
  Options options;
  options.width = 161;
  options.height = 90;
  options.fps = 60;
  const FrameRange frames = {150, 270};
  const std::vector<std::string> command = EncoderCommand(options, frames, "song.mp3", "mp4", "out.tmp");
  const auto after = [&command](const std::string& flag) {
    const auto at = std::find(command.begin(), command.end(), flag);
    return at == command.end() || at + 1 == command.end() ? std::string("(missing)") : *(at + 1);
  };
  EXPECT_EQ(command.front(), "ffmpeg");
  EXPECT_EQ(after("-video_size"), "161x90");
  EXPECT_EQ(after("-framerate"), "60");
  EXPECT_EQ(after("-ss"), "2.500000");
  EXPECT_EQ(after("-t"), "2.000000");
  EXPECT_EQ(after("-vf"), "pad=ceil(iw/2)*2:ceil(ih/2)*2");
  EXPECT_EQ(after("-f"), "rawvideo") << "the input's format comes first";
  EXPECT_EQ(command.back(), "out.tmp");
  EXPECT_EQ(command[command.size() - 2], "mp4");
  EXPECT_NE(std::find(command.begin(), command.end(), "1:a:0"), command.end());

  options.width = 160;
  const std::vector<std::string> silent = EncoderCommand(options, frames, "", "matroska", "out.tmp");
  EXPECT_EQ(std::find(silent.begin(), silent.end(), "-ss"), silent.end()) << "no music, no audio input";
  EXPECT_EQ(std::find(silent.begin(), silent.end(), "1:a:0"), silent.end());
  EXPECT_EQ(std::find(silent.begin(), silent.end(), "-vf"), silent.end()) << "even sides need no padding";
  EXPECT_EQ(silent[silent.size() - 2], "matroska");
}

TEST(ExportOutput, FrameNamesAreZeroPaddedGlobalIndices) {
  EXPECT_EQ(FrameFileName(0), "000000.png");
  EXPECT_EQ(FrameFileName(9927), "009927.png");
  EXPECT_EQ(FrameFileName(167671), "167671.png");
}

// Beats in messages read back as the values that were compared: 407.9999
// must not print as the 408 it lies below.
TEST(ExportOutput, BeatTextIsTheShortestDecimalThatReadsBack) {
  const struct {
    double beat;
    const char* text;
  } cases[] = {{407.9999, "407.9999"}, {408, "408"}, {0, "0"}, {0.1, "0.1"}, {123.45, "123.45"},
               {407.99999999999994, "407.99999999999994"}};
  for (const auto& c : cases) EXPECT_EQ(BeatText(c.beat), c.text) << c.text;
  EXPECT_EQ(std::strtod(BeatText(1.0 / 3).c_str(), nullptr), 1.0 / 3) << BeatText(1.0 / 3);
}
