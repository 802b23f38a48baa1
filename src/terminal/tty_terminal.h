// SPDX-License-Identifier: MIT
// The real terminal: the process's controlling terminal in raw mode, a diffing renderer, the
// key decoder and the signals that concern the terminal.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <source_location>

#include "console/terminal.h"
#include "terminal/unusable_terminal.h"

namespace melvane {

// How long a lone ESC waits for the rest of a sequence before it is the Esc key.
inline constexpr std::chrono::milliseconds DefaultEscapeWait{100};

// What the environment says about the terminal.
struct TerminalSettings {
  // Why TERM says the cursor cannot be placed (unset, empty or "dumb"); none when it can be.
  std::optional<Unusable> cursorProblem;
  std::chrono::milliseconds escapeWait = DefaultEscapeWait;

  // From the values of TERM and ESCDELAY, each null when unset. ESCDELAY counts milliseconds,
  // as curses programs read it, from 1 to 10000; any other value leaves the usual wait.
  static TerminalSettings of(const char* term, const char* escapeDelay) noexcept;
};

// Opens /dev/tty, saves its modes and enters raw mode. UnusableTerminal (failure 68) when TERM
// says it cannot place the cursor (then it is not even opened) or when there is no controlling
// terminal. The terminal is given back as it was found when the result is destroyed.
std::unique_ptr<Terminal> openTerminal(
    const TerminalSettings& settings = {},
    std::source_location where = std::source_location::current());

}  // namespace melvane
