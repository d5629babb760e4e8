/*
 * Runs an external program with a pipe to its standard input and its standard error captured in a
 * temporary file. StartChild makes the log with mkstemp and a close-on-exec pipe, then spawns
 * through posix_spawnp with those descriptors redirected, and hands the pipe's write end and the
 * log path to the ChildProcess. WriteToChild feeds that pipe. FinishChild or StopChild ends each
 * started child, since only they close the input, reap the process and delete the log. On failure,
 * the log's last non-blank line is added to the error.
 */
#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

// Keeps the last line with anything but spaces, tabs or carriage returns: a log ending "bad
// frame\n\n" yields "bad frame"; a missing or unreadable file yields empty.
std::string LastLine(const std::string& path) {
  std::ifstream file(path);
  std::string line, last;
  while (std::getline(file, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return last;
}

void CloseInput(ChildProcess& child) {
  if (child.input >= 0) close(child.input);
  child.input = -1;
}

int Wait(ChildProcess& child) {
  int status = 0;
  // Retries waitpid when a signal interrupts it; -1 afterwards marks the child reaped, so
  // StopChild does not kill or wait for it again.
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  child.pid = -1;
  return status;
}

void RemoveLog(ChildProcess& child) {
  if (!child.errorLog.empty()) unlink(child.errorLog.c_str());
  child.errorLog.clear();
}

}  // namespace

bool StartChild(const std::vector<std::string>& arguments, ChildProcess& child, std::string& error) {
  std::string logPath = std::filesystem::temp_directory_path() / "beatmarch-child-XXXXXX";
  char* logName = logPath.data();
  const int log = mkstemp(logName);
  if (log < 0) {
    error = std::string("cannot make a temporary file (") + std::strerror(errno) + ")";
    return false;
  }
  int pipeEnds[2];
  // Close-on-exec keeps the write end out of the child, so closing ours gives it end of input; the
  // dup2 into standard input clears the flag on that copy.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe (") + std::strerror(errno) + ")";
    close(log);
    unlink(logName);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
  if (child.output >= 0) posix_spawn_file_actions_adddup2(&actions, child.output, STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // We ignore SIGPIPE while feeding it; it gets the usual dispositions.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int failed = posix_spawnp(&child.pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child holds its own copies now; only the write end stays open here.
  close(pipeEnds[0]);
  close(log);
  if (failed != 0) {
    close(pipeEnds[1]);
    unlink(logName);
    child.pid = -1;
    error = failed == ENOENT ? arguments[0] + " was not found on PATH"
                             : arguments[0] + " could not be started (" + std::strerror(failed) + ")";
    return false;
  }
  child.input = pipeEnds[1];
  child.errorLog = logName;
  return true;
}

bool WriteToChild(ChildProcess& child, const void* bytes, size_t size, std::string& error) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    // Partial writes are resumed: if 4 of 10 bytes go through, next moves on by 4 and the loop
    // writes the other 6.
    const ssize_t written = write(child.input, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      const std::string last = LastLine(child.errorLog);
      error = errno == EPIPE ? "the encoder exited early" + (last.empty() ? "" : ": " + last)
                             : std::string("writing to the encoder failed (") + std::strerror(errno) + ")";
      return false;
    }
    next += written;
    size -= size_t(written);
  }
  return true;
}

bool FinishChild(ChildProcess& child, std::string& error) {
  // Input closes first: a child that reads to end of input would otherwise never exit, and the
  // wait would not return.
  CloseInput(child);
  const int status = Wait(child);
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!succeeded) {
    const std::string last = LastLine(child.errorLog);
    error = WIFEXITED(status) ? "the encoder failed with status " + std::to_string(WEXITSTATUS(status))
                              : "the encoder was ended by signal " + std::to_string(WTERMSIG(status));
    if (!last.empty()) error += ": " + last;
  }
  RemoveLog(child);
  return succeeded;
}

void StopChild(ChildProcess& child) {
  CloseInput(child);
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    Wait(child);
  }
  RemoveLog(child);
}
