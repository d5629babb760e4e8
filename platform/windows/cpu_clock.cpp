/*
 * Reads the performance counter and turns its count into milliseconds.
 */
#include "platform/cpu_clock.h"

#include <windows.h>

double ThreadCpuMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) * 1e3 / double(frequency.QuadPart);
}
