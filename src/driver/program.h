// SPDX-License-Identifier: MIT
// The whole program on a given terminal: the main sequence and every way it can end.
#pragma once

#include <span>
#include <string>

#include "console/fatal_report.h"
#include "console/terminal.h"

namespace melvane {

struct Outcome {
  int status = 0;
  int signal = 0;  // when not 0, the program is to end by this signal
};

// Runs the main sequence and catches, once, how it ended: a failure gets the fatal report.
Outcome runSession(Terminal& terminal, std::span<const std::string> arguments,
                   const StandardStreams& streams);

// Answers --help and --version on standard output; otherwise opens the controlling terminal,
// as the environment describes it (TERM, ESCDELAY), and runs a session on it.
Outcome runProgram(std::span<const std::string> arguments);

}  // namespace melvane
