// A watched file is read once a save has settled: polls by a fake clock over
// made-up stamps, with a reader that refuses half a save, as the watchers
// use the settle (poll, read, check the stamp again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/save_settle.h"

namespace {

// The versions of the file: 0 as last read, 1 half a save (which the reader
// refuses, as it would a timeline cut before its scenes), 2 the whole save.
FileStamp Version(int version) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.modifiedNanoseconds = 1000 + version;
  stamp.size = 100 * version;
  stamp.inode = 7;
  return stamp;
}

struct Poll {
  double ms;
  int version;       // the file's at the poll
  int versionAfter;  // the file's once read, when the poll reads it
  SaveState state;
};

struct SettleCase {
  const char* what;
  std::vector<Poll> polls;
  std::string said;  // what was taken in order: "read 2", "refused 1"
};

const double S = SaveSettleMs;

const SettleCase SettleCases[] = {
    {"a still file is read once",
     {{0, 0, 0, SaveState::Unchanged},
      {10, 2, 2, SaveState::Settling},
      {10 + S / 2, 2, 2, SaveState::Settling},
      {10 + S, 2, 2, SaveState::Settled},
      {20 + S, 2, 2, SaveState::Unchanged},
      {10 + 5 * S, 2, 2, SaveState::Unchanged}},
     "read 2"},
    {"a change within the settle time postpones the read",
     {{0, 1, 1, SaveState::Settling},
      {S / 4, 1, 1, SaveState::Settling},
      {S / 2, 2, 2, SaveState::Settling},
      {S, 2, 2, SaveState::Settling},
      {S / 2 + S - 1, 2, 2, SaveState::Settling},
      {S / 2 + S, 2, 2, SaveState::Settled}},
     "read 2"},
    {"a change during the read reads again once still",
     {{0, 1, 1, SaveState::Settling},
      {S, 1, 2, SaveState::Settled},
      {S + 1, 2, 2, SaveState::Settling},
      {2 * S - 1, 2, 2, SaveState::Settling},
      {2 * S, 2, 2, SaveState::Settled}},
     "read 2"},
    {"half a save is refused only when it has been still, and once",
     {{0, 1, 1, SaveState::Settling},
      {S, 1, 1, SaveState::Settled},
      {S + 1, 1, 1, SaveState::Unchanged},
      {3 * S, 2, 2, SaveState::Settling},
      {4 * S, 2, 2, SaveState::Settled}},
     "refused 1, read 2"},
    {"a file back as it was read waits for nothing; changed again, it settles anew",
     {{0, 2, 2, SaveState::Settling},
      {S / 2, 0, 0, SaveState::Unchanged},
      {S, 2, 2, SaveState::Settling},
      {2 * S - 1, 2, 2, SaveState::Settling},
      {2 * S, 2, 2, SaveState::Settled}},
     "read 2"},
};

TEST(SaveSettle, AFileIsReadOnceStillAndAgainWhenItMovedDuringTheRead) {
  for (const SettleCase& c : SettleCases) {
    SaveSettle settle;
    FileStamp known = Version(0);
    std::string said;
    for (const Poll& poll : c.polls) {
      const FileStamp stamp = Version(poll.version);
      const SaveState state = PollSave(settle, known, stamp, poll.ms);
      EXPECT_EQ(state, poll.state) << c.what << ", at " << poll.ms << " ms";
      if (state != SaveState::Settled) continue;
      // What the reader makes of the version read; kept only if it stands.
      const std::string taken = (poll.version == 1 ? "refused " : "read ") + std::to_string(poll.version);
      if (!ReadStands(settle, stamp, Version(poll.versionAfter), poll.ms)) continue;
      known = stamp;
      said += (said.empty() ? "" : ", ") + taken;
    }
    EXPECT_EQ(said, c.said) << c.what;
  }
}

}  // namespace
