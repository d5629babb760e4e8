// The clock the profiler charges the host's own work to.
#pragma once

// The calling thread's CPU time so far, in milliseconds. Windows charges
// thread CPU time only at its scheduler's ticks (about 16 ms), too coarse for
// one frame's host work, so there it is the thread's wall-clock time from the
// performance counter, which includes any waits.
double ThreadCpuMs();
