// Waiting for a save to finish before it is read. Editors, and `cp` over an
// existing file, write a file in place in pieces (cp truncates it first),
// and a watcher that polls between two pieces reads half a file: a timeline
// without its scenes, a shader without its main. So a watched file that
// changed is read only once its stamp has stayed the same for SaveSettleMs,
// and what was read is kept only when the stamp did not move during the
// read; if it did, the file waits and is read again. A refusal of what was
// read is therefore said only of a file that had been still, and stayed
// still while it was read.
//
// It never reads, waits or looks at a clock itself: the caller polls the
// stamp (one stat, as before) and passes the time in milliseconds, from any
// clock that moves forward. Per poll of one file:
//
//   const FileStamp stamp = StampOf(path);
//   if (PollSave(settle, known, stamp, nowMs) != SaveState::Settled) return;
//   ... read the file ...
//   if (!ReadStands(settle, stamp, StampOf(path), nowMs)) return;  // read again later
//   known = stamp;  ... use what was read, or say why it was refused
#pragma once
#include "platform/file_system.h"

// Long enough for the pieces of one save, which follow each other within a
// few milliseconds; short enough (a few frames) not to be felt.
constexpr double SaveSettleMs = 40;

// A change of one file that has not been read yet.
struct SaveSettle {
  bool waiting = false;    // a stamp other than the one read was polled
  FileStamp seen;          // that stamp, as last polled
  double seenSinceMs = 0;  // when it was first polled
};

enum class SaveState {
  Unchanged,  // the file still has the stamp last read
  Settling,   // changed, and not yet still for SaveSettleMs
  Settled,    // changed, and still since: read it now
};

inline bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.exists == b.exists && a.modifiedNanoseconds == b.modifiedNanoseconds && a.size == b.size &&
         a.inode == b.inode;
}

// Where the file whose stamp was last read as `known`, polled now as
// `stamp` at `nowMs`, stands.
inline SaveState PollSave(SaveSettle& settle, const FileStamp& known, const FileStamp& stamp, double nowMs) {
  if (SameStamp(stamp, known)) {
    // As it was read (or as the caller took it to be): nothing waits.
    settle.waiting = false;
    return SaveState::Unchanged;
  }
  if (!settle.waiting || !SameStamp(stamp, settle.seen)) {
    settle = {true, stamp, nowMs};
    return SaveState::Settling;
  }
  return nowMs - settle.seenSinceMs >= SaveSettleMs ? SaveState::Settled : SaveState::Settling;
}

// After reading the file polled Settled as `before`, with `after` its stamp
// once read: true when the read stands (the caller takes `before` as read);
// false when the file moved meanwhile, which then settles anew from `nowMs`.
inline bool ReadStands(SaveSettle& settle, const FileStamp& before, const FileStamp& after, double nowMs) {
  if (SameStamp(before, after)) {
    settle.waiting = false;
    return true;
  }
  settle = {true, after, nowMs};
  return false;
}
