// Test main for the GL tests: one headless context for the whole binary.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/headless.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string error;
  if (!CreateHeadlessContext(error)) {
    std::fprintf(stderr, "no headless OpenGL context: %s\n", error.c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
