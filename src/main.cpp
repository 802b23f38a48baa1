// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/program.h"

int main(int argc, char** argv) {
  // Before anything is written: a closed pipe is an error to report where it happens (EPIPE),
  // never the end of the program.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // What the program needs of its environment, read once, here, and handed down.
  const melvane::Environment environment{
      .term = std::getenv("TERM"),
      .escapeDelay = std::getenv("ESCDELAY"),
      .dataDirectories = {.dataHome = std::getenv("XDG_DATA_HOME"),
                          .home = std::getenv("HOME"),
                          .dataDirs = std::getenv("XDG_DATA_DIRS")},
  };
  const melvane::Outcome outcome = melvane::runProgram(arguments, environment);
  if (outcome.signal != 0) {
    // Everything is given back by now; end the way the signal would have, for the shell to see.
    std::signal(outcome.signal, SIG_DFL);
    std::raise(outcome.signal);
  }
  return outcome.status;
}
