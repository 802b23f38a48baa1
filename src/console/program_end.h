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

}  // namespace melvane
