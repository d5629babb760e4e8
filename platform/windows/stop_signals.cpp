#include "platform/stop_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// The C runtime resets a handler to the default when it runs; catching the
// next Ctrl+C too needs it set again.
void OnStopSignal(int signal) {
  stopSignal = signal;
  std::signal(signal, OnStopSignal);
}

}  // namespace

// Windows has no sigaction and no SIGPIPE: the C runtime's signal() is all
// there is, and it tells the previous handler only by replacing it.
void CatchStopSignals() {
  std::signal(SIGTERM, OnStopSignal);
  if (std::signal(SIGINT, OnStopSignal) == SIG_IGN) std::signal(SIGINT, SIG_IGN);
}

int StopSignal() { return stopSignal; }
