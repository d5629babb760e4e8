// The command line, read into Options (modes/options.h) with CLI11: which
// options go together, and their values checked (modes/option_values.h).
#pragma once
#include <string>

#include "modes/options.h"

struct ParsedCommandLine {
  Options options;
  int exitCode = -1;  // >= 0: stop now with this code (help, or a bad command line)
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);
