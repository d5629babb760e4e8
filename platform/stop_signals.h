// Ctrl+C, a closed terminal and a request to end the process, noted instead
// of obeyed at once, so that a long run (an export) can stop after its
// current frame and clean up after itself.
#pragma once

// Catches SIGTERM, SIGINT and SIGHUP (a closed terminal; there is none on
// Windows), and ignores a closed pipe where there are pipes to close: a
// reader that exits early shows as a failed write instead. SIGINT and SIGHUP
// that were ignored when we started stay ignored, as for any program: a job
// a script put in the background keeps ignoring Ctrl+C, one under nohup a
// closed terminal.
void CatchStopSignals();

// The signal that asked us to stop, or 0.
int StopSignal();
