// The dynamic-resolution governor, fed frame times on a fake clock: which
// level each next frame renders at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/governor.h"

namespace {

// Feeds the times in order and returns the level after each.
std::vector<int> Levels(Governor governor, const std::vector<double>& frameMs) {
  // Levels takes the governor by value, so the caller's governor stays unchanged and each call
  // starts from the state it was given.
  std::vector<int> levels;
  for (double ms : frameMs) levels.push_back(GovernFrame(governor, ms));
  return levels;
}

// Gives `count` equal frame times; for example, Repeat(40, 3) is {40, 40, 40}.
std::vector<double> Repeat(double ms, int count) { return std::vector<double>(size_t(count), ms); }

// Appends `second` to a copy of `first`, so Then(Repeat(40, 2), {30}) is {40, 40, 30}.
std::vector<double> Then(std::vector<double> first, const std::vector<double>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

TEST(Governor, StepsDownWhenLateAndUpAfterARunOfFastFrames) {
  const double budget = 1000.0 / 30;  // 33.3 ms
  const struct {
    const char* what;
    int startLevel;
    std::vector<double> frameMs;
    int levelAfter;
  } cases[] = {
      {"on time stays", 0, Repeat(30, 100), 0},
      {"two late frames are not yet three", 0, Then(Repeat(40, 2), {30}), 0},
      {"three late frames in a row step down one", 0, Repeat(40, 3), 1},
      {"late, on time, late: no step", 0, {40, 40, 30, 40, 40}, 0},
      {"a frame over twice its time steps as far as its pixels predict", 0, {1300}, ResolutionLevelCount - 1},
      {"over twice its time, a few levels", 0, {80}, 3},
      {"the last level is as far as it goes", ResolutionLevelCount - 1, Repeat(500, 10), ResolutionLevelCount - 1},
      {"fast frames step up one after thirty", 3, Repeat(10, 30), 2},
      {"twenty-nine fast frames are not enough", 3, Repeat(10, 29), 3},
      {"fast, but not with room for the level above", 3, Repeat(25, 100), 3},
      {"a late frame breaks a fast run", 3, Then(Then(Repeat(10, 29), {40}), Repeat(10, 29)), 3},
      {"level 0 has nothing above", 0, Repeat(1, 100), 0},
  };
  for (const auto& c : cases) {
    // A fresh governor for each case, so no late or fast run carries over from the case before.
    Governor governor = StartGovernor(30);
    ASSERT_DOUBLE_EQ(governor.frameBudgetMs, budget);
    // The start level is set straight on the governor, so cases can begin partway down the levels
    // without feeding frames to get there.
    governor.level = c.startLevel;
    // Only the final level is checked, and every case has at least one frame, so back() always has
    // an element.
    EXPECT_EQ(Levels(governor, c.frameMs).back(), c.levelAfter) << c.what;
  }
}

TEST(Governor, OffStaysAtTheFullSizeAndLevelsReachAFraction) {
  Governor off = StartGovernor(0);
  // A governor started with 0 stays at level 0, even with 5000 ms frames.
  EXPECT_EQ(Levels(off, Repeat(5000, 10)).back(), 0);
  EXPECT_EQ(LevelSide(1280, 0), 1280);
  EXPECT_EQ(LevelSide(720, ResolutionLevelCount - 1), 108);  // 0.15 of each side
  for (int level = 1; level < ResolutionLevelCount; ++level) {
    EXPECT_LT(LevelSide(1280, level), LevelSide(1280, level - 1)) << "level " << level;
  }
  // 0.15 of 4 is 0.6, but the side is held at one pixel.
  EXPECT_EQ(LevelSide(4, ResolutionLevelCount - 1), 1) << "never below a pixel";
  // The smallest level no smaller than a share of the sides.
  const struct {
    double scale;
    int level;
  } shares[] = {{1, 0},    {0.9, 0},  {0.85, 1}, {0.5, 4},
                {0.25, 8}, {0.15, ResolutionLevelCount - 1}, {0.01, ResolutionLevelCount - 1}};
  // 0.9 stays at level 0 while 0.85 moves to level 1, and any share at or below 0.15 gives the
  // last level.
  for (const auto& share : shares) EXPECT_EQ(LevelNoSmallerThan(share.scale), share.level) << share.scale;
}
