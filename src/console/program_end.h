// SPDX-License-Identifier: MIT
// Ending the program unwinds the stack like a failure does, up to the main sequence's owner.
#pragma once

namespace melvane {

struct ProgramEnd {
  enum class Way {
    Normal,  // endProgram: files closed, status 0
    Break,   // Ctrl+C at a prompt: files closed, the report's key wait, status 0
    Signal,  // a signal or a hang-up: unfinished files removed, ended by that signal
  };
  Way way = Way::Normal;
  int signal = 0;
};

// The signal Ctrl+C stands for where raw mode gives it as a key: SIGINT, 2 on every Linux.
inline constexpr int InterruptSignal = 2;

// Ctrl+C where the program polls its keys: it ends as SIGINT ends it.
[[noreturn]] inline void endAsInterrupted() {
  throw ProgramEnd{ProgramEnd::Way::Signal, InterruptSignal};
}

}  // namespace melvane
