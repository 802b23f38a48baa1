// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "terminal/tty_terminal.h"

namespace melvane {
namespace {

using std::chrono::milliseconds;

TEST(TerminalSettings, TermSaysWhetherTheCursorCanBePlaced) {
  // An empty optional means that the cursor can be placed. A missing TERM and an empty one are
  // told apart, because each has its own message.
  const struct {
    const char* term;
    std::optional<Unusable> problem;
  } cases[] = {
      {nullptr, Unusable::TermUnset}, {"", Unusable::TermEmpty},
      {"dumb", Unusable::TermDumb},   {"xterm-256color", std::nullopt},
      {"linux", std::nullopt},        {"Dumb", std::nullopt},  // terminal names are case-sensitive
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalSettings::of(c.term, nullptr).cursorProblem, c.problem)
        << (c.term != nullptr ? c.term : "(unset)");
  }
}

TEST(UnusableTerminal, EachReasonInItsOwnWords) {
  // The texts are compared in full, so a change of wording in describe() has to be made here too.
  EXPECT_EQ(describe(Unusable::NoControllingTerminal), "no controlling terminal");
  EXPECT_EQ(describe(Unusable::TermDumb), "TERM=dumb cannot place the cursor");
  EXPECT_EQ(describe(Unusable::TermUnset), "TERM is not set, so the cursor cannot be placed");
  EXPECT_EQ(describe(Unusable::TermEmpty), "TERM is empty, so the cursor cannot be placed");
}

TEST(TerminalSettings, EscDelayFrom1To10000MillisecondsElseTheUsualWait) {
  // Both limits count as valid, and one step outside either gives 100. The whole text must be
  // digits: a sign, a blank, a unit or a decimal point also gives 100, rather than the number read
  // so far. Leading zeros are allowed, so "0050" is 50. The last value is too large for 64 bits
  // and must give 100 instead of wrapping round.
  const struct {
    const char* escDelay;
    milliseconds wait;
  } cases[] = {
      {nullptr, milliseconds(100)},   {"", milliseconds(100)},
      {"25", milliseconds(25)},       {"1", milliseconds(1)},
      {"10000", milliseconds(10000)}, {"0", milliseconds(100)},
      {"10001", milliseconds(100)},   {"-5", milliseconds(100)},
      {"+5", milliseconds(100)},      {" 5", milliseconds(100)},
      {"5ms", milliseconds(100)},     {"2.5", milliseconds(100)},
      {"0050", milliseconds(50)},     {"99999999999999999999", milliseconds(100)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalSettings::of("xterm", c.escDelay).escapeWait, c.wait)
        << (c.escDelay != nullptr ? c.escDelay : "(unset)");
  }
}

}  // namespace
}  // namespace melvane
