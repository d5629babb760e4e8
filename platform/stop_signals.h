// Ctrl+C and a request to end the process, noted instead of obeyed at once,
// so that a long run (an export) can stop after its current frame and clean
// up after itself.
#pragma once

// Catches SIGINT (unless it was ignored when we started: a job a script put
// in the background keeps ignoring it, as for any program) and SIGTERM, and
// ignores a closed pipe where there are pipes to close: a reader that exits
// early shows as a failed write instead.
void CatchStopSignals();

// The signal that asked us to stop, or 0.
int StopSignal();
