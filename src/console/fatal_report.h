// SPDX-License-Identifier: MIT
// The fatal report: one line naming the failure and where it happened, the key wait, and the
// hand-back of the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "text/failure.h"

namespace melvane {

// Whether the standard input and output are the terminal (the report's key wait needs both),
// and where the report goes when standard output is not. The terminal backend finds them out.
struct StandardStreams {
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  std::function<void(std::string_view)> writeOutput;  // never throws

  bool interactive() const noexcept { return inputIsTerminal && outputIsTerminal; }
};

// "\r\nFile not found in module MELVANE  at address 1A2B:03C4\r\n"
std::string reportText(const Failure& failure);

// Writes the report at the print position (or, with standard output redirected, to it) and,
// when interactive, waits for a key.
void reportFailure(Console& console, const Failure& failure, const StandardStreams& streams);

// The report's closing wait: "Hit any key to return to system", a short pause, one key.
void awaitReturnKey(Console& console, const StandardStreams& streams);

// Without a terminal to show it on, the report goes to standard output alone.
void reportWithoutConsole(const Failure& failure, const StandardStreams& streams) noexcept;

}  // namespace melvane
