// SPDX-License-Identifier: MIT
// The whole program: the main sequence and every way it can end, as main sees it.
#pragma once

#include <span>
#include <string>

#include "driver/environment.h"

namespace melvane {

struct Outcome {
  int status = 0;
  int signal = 0;  // when not 0, the program is to end by this signal
};

// Answers --help and --version on standard output; otherwise opens the controlling terminal,
// as the environment describes it, and runs a session on it (driver/session.h).
Outcome runProgram(std::span<const std::string> arguments, const Environment& environment);

}  // namespace melvane
