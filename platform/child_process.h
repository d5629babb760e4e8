// A program run beside ours with its standard input fed from us through a
// pipe (the video encoder). It is found on PATH and started with an argument
// list, never through a shell. Its standard error goes to a temporary file,
// whose last line explains a failure in one line of ours.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct ChildProcess {
  pid_t pid = -1;
  int input = -1;         // our end of its standard input
  std::string errorLog;   // the temporary file holding its standard error
  int output = -1;        // set before the start: a descriptor to be its standard output (else ours)
};

// Starts `arguments[0]` with `arguments`. False, with the cause in `error`
// ("ffmpeg was not found on PATH", ...), when it cannot start.
bool StartChild(const std::vector<std::string>& arguments, ChildProcess& child, std::string& error);
// Writes all of `bytes`; false when the program has stopped reading (it
// exited) or the write failed, with the cause in `error`.
bool WriteToChild(ChildProcess& child, const void* bytes, size_t size, std::string& error);
// Closes its input and waits for it. True when it exited with status 0;
// otherwise `error` says how it ended, with the last line it printed.
bool FinishChild(ChildProcess& child, std::string& error);
// Ends it at once (an interrupted or failed run) and waits for it.
void StopChild(ChildProcess& child);
