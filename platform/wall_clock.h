// Wall-clock time for measuring how long something took: the steady clock,
// which no change of the system's time moves.
#pragma once
#include <chrono>

using WallClock = std::chrono::steady_clock;

inline double SecondsSince(WallClock::time_point start) {
  return std::chrono::duration<double>(WallClock::now() - start).count();
}
