/*
 * Records the number of the last stop signal in a flag that only the handler writes and StopSignal
 * reads; until CatchStopSignals runs, the flag stays 0.
 */
#include "platform/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) { stopSignal = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action = {}, previous = {};
  action.sa_handler = OnStopSignal;
  // An empty mask blocks no other signal while the handler runs. A second signal overwrites the
  // recorded number.
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  for (const int number : {SIGINT, SIGHUP}) {
    sigaction(number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int StopSignal() { return stopSignal; }
