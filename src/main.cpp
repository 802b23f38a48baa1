// SPDX-License-Identifier: MIT
#include <csignal>
#include <string>
#include <vector>

#include "driver/program.h"

int main(int argc, char** argv) {
  // Before anything is written: a closed pipe is an error to report where it happens (EPIPE),
  // never the end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const melvane::Outcome outcome = melvane::runProgram(arguments);
  if (outcome.signal != 0) {
    // Everything is given back by now; end the way the signal would have, for the shell to see.
    std::signal(outcome.signal, SIG_DFL);
    std::raise(outcome.signal);
  }
  return outcome.status;
}
