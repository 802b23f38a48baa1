// SPDX-License-Identifier: MIT
#include "terminal/tty_terminal.h"

#include <string_view>

#include "terminal/cp437.h"
#include "terminal/raw_mode.h"
#include "terminal/tty_session.h"
#include "text/failure.h"

namespace melvane {

namespace {

// Turns the values of TERM and ESCDELAY into settings, and the settings into a session on the
// controlling terminal. A TERM that rules out placing the cursor is only recorded in
// cursorProblem, and an ESCDELAY that cannot be used gives the default wait. The recorded problem
// is thrown later, by openTerminal, before it opens anything.
constexpr long LongestEscapeWait = 10'000;

std::chrono::milliseconds escapeWaitOf(const char* value) noexcept {
  if (value == nullptr || *value == '\0') return DefaultEscapeWait;
  long milliseconds = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return DefaultEscapeWait;
    milliseconds = milliseconds * 10 + (*c - '0');
    // Checked after each digit, so the value never grows past 10000 * 10 + 9 and cannot overflow,
    // however long the text. "10000" is accepted, "10001" is not.
    if (milliseconds > LongestEscapeWait) return DefaultEscapeWait;
  }
  if (milliseconds < 1) return DefaultEscapeWait;
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

TerminalSettings TerminalSettings::of(const char* term, const char* escapeDelay) noexcept {
  TerminalSettings settings;
  // Without a terminal type, or a "dumb" one, the cursor cannot be placed on the screen.
  if (term == nullptr) {
    settings.cursorProblem = Unusable::TermUnset;
  } else if (*term == '\0') {
    settings.cursorProblem = Unusable::TermEmpty;
  } else if (std::string_view(term) == "dumb") {
    settings.cursorProblem = Unusable::TermDumb;
  }
  settings.escapeWait = escapeWaitOf(escapeDelay);
  return settings;
}

std::unique_ptr<Terminal> openTerminal(const TerminalSettings& settings,
                                       std::source_location where) {
  if (settings.cursorProblem) throw UnusableTerminal(*settings.cursorProblem, where);
  return std::make_unique<TtySession>(openControllingTerminal(where), localeGlyphSet(), where,
                                      settings.escapeWait);
}

}  // namespace melvane
