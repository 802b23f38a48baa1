// SPDX-License-Identifier: MIT
// Running the program with no controlling terminal at all.
#pragma once

#include <string>

#include "harness/child_process.h"

namespace melvane::e2e {

struct DetachedRun {
  ExitStatus exit;
  std::string standardOutput;  // empty when options.standardOutput names a file
  std::string standardError;
};

// Runs the program in a new session that has no terminal: standard input comes from
// options.standardInput or /dev/null, standard output and error are collected. The program is
// killed when it has not ended within the timeout (exit is then running()).
DetachedRun runWithoutTerminal(const StartOptions& options, Duration timeout = kDefaultTimeout);

}  // namespace melvane::e2e
