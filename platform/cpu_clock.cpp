/*
 * Converts CLOCK_THREAD_CPUTIME_ID's seconds and nanoseconds into milliseconds for the calling
 * thread.
 */
#include "platform/cpu_clock.h"

#include <time.h>

double ThreadCpuMs() {
  timespec now = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}
