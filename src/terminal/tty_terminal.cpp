// SPDX-License-Identifier: MIT
#include "terminal/tty_terminal.h"

#include "terminal/cp437.h"
#include "terminal/raw_mode.h"
#include "terminal/tty_session.h"

namespace melvane {

std::unique_ptr<Terminal> openTerminal(std::source_location where) {
  return std::make_unique<TtySession>(openControllingTerminal(where), localeGlyphSet(), where);
}

}  // namespace melvane
