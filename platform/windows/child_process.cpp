#include "platform/child_process.h"

// Feeding the encoder through a pipe is not written for Windows yet: every
// start fails with that cause, so that an export says so in its one line
// instead of writing nothing.
bool StartChild(const std::vector<std::string>& arguments, ChildProcess& child, std::string& error) {
  child = {};
  error = "cannot start " + (arguments.empty() ? std::string("the encoder") : arguments[0]) +
          ": this Windows build cannot run an encoder yet; export into a folder of PNGs instead";
  return false;
}

bool WriteToChild(ChildProcess&, const void*, size_t, std::string& error) {
  error = "no encoder is running";
  return false;
}

bool FinishChild(ChildProcess&, std::string& error) {
  error = "no encoder is running";
  return false;
}

void StopChild(ChildProcess&) {}
