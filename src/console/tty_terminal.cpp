/*
 * Builds a TtySession from the opened controlling terminal and the locale's glyph set, owned by
 * the caller.
 */
#include "console/tty_terminal.h"

#include "console/cp437.h"
#include "console/raw_mode.h"
#include "console/tty_session.h"

namespace melvane {

std::unique_ptr<Terminal> openTerminal(std::source_location where) {
  return std::make_unique<TtySession>(openControllingTerminal(where), localeGlyphSet(), where);
}

}  // namespace melvane
