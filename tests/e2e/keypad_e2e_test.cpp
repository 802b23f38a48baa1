// SPDX-License-Identifier: MIT
// The keypad with NumLock off, as urxvt, mlterm and zutty send it in keypad transmit mode (ESC O
// and a letter): the PC keypad's editing keys at the prompt, its arrows and page keys in the
// browser, and never a digit, neither there nor in the find line.
#include <signal.h>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

// The keypad's keys with NumLock off; with NumLock on the same keys send "0" to "9" and ".".
constexpr std::string_view kKeypadIns = "\x1bOp";    // 0
constexpr std::string_view kKeypadEnd = "\x1bOq";    // 1
constexpr std::string_view kKeypadDown = "\x1bOr";   // 2
constexpr std::string_view kKeypadPgDn = "\x1bOs";   // 3
constexpr std::string_view kKeypadLeft = "\x1bOt";   // 4
constexpr std::string_view kKeypad5 = "\x1bOu";      // 5
constexpr std::string_view kKeypadRight = "\x1bOv";  // 6
constexpr std::string_view kKeypadHome = "\x1bOw";   // 7
constexpr std::string_view kKeypadUp = "\x1bOx";     // 8
constexpr std::string_view kKeypadPgUp = "\x1bOy";   // 9
constexpr std::string_view kKeypadDel = "\x1bOn";    // .
// zutty's Ctrl with a keypad key: the modifier before the letter.
constexpr std::string_view kKeypadCtrlLeft = "\x1bO5t";

::testing::AssertionResult waitForRow(PtySession& session, int row, const std::string& text) {
  return session.waitFor([&] { return session.screen().rowText(row) == text; }, kDefaultTimeout,
                         "row " + std::to_string(row) + " reading \"" + text + "\"");
}

// The cursor on the cell at the row and screen column, which shows the name.
::testing::AssertionResult waitForCursorOn(PtySession& session, int row, int column,
                                           const std::string& name) {
  const auto at = static_cast<std::size_t>(column - 1);
  return session.waitFor(
      [&] {
        const ScreenEmulator& screen = session.screen();
        const std::string text = screen.rowText(row);
        return screen.cell(row, column).background == kBlue && text.size() >= at + name.size() &&
               text.compare(at, name.size(), name) == 0;
      },
      kDefaultTimeout,
      "the cursor on " + name + " at row " + std::to_string(row) + ", column " +
          std::to_string(column));
}

TEST(KeypadWithNumLockOff, EditsTheLineAtThePromptAsTheCursorBlockDoes) {
  ScratchDirectory directory;
  directory.writeSongFiles(1);
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  ASSERT_TRUE(
      waitForRow(session, 1, std::string(kWriterPrompt.substr(0, kWriterPrompt.size() - 1))));
  const std::string prompt(kWriterPrompt);
  struct Step {
    const char* what;
    std::string keys;
    std::string line;
    int bells;  // rung since the prompt came
  };
  const Step steps[] = {
      {"typed", "abc", "abc", 0},
      {"Left, then Del takes the c", std::string(kKeypadLeft) + std::string(kKeypadDel), "ab", 0},
      {"Home, Ins, and x goes in before the a",
       std::string(kKeypadHome) + std::string(kKeypadIns) + "x", "xab", 0},
      {"the 5 and Up ring the bell, and insert mode stays: y goes in after the x",
       std::string(kKeypad5) + std::string(kKeypadUp) + "y", "xyab", 2},
      {"End, then Ctrl+Left to the start and Right past the x: overwrite mode again",
       std::string(kKeypadEnd) + std::string(kKeypadCtrlLeft) + std::string(kKeypadRight) + "z",
       "xzab", 2},
  };
  const int before = session.screen().bells();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    session.send(step.keys);
    ASSERT_TRUE(waitForRow(session, 1, prompt + step.line));
    EXPECT_EQ(session.screen().bells() - before, step.bells);
  }
  session.send(keys::kEnter);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory.read("XZAB"), playlistLine("SONG0001"));
}

TEST(KeypadWithNumLockOff, MovesAndTurnsThePageInTheBrowser) {
  ScratchDirectory directory;
  directory.writeSongFiles(200);  // 115 a page: page 2 begins with SONG0116
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(waitForCursorOn(session, 1, 1, "SONG0001"));
  struct Step {
    const char* what;
    std::string keys;
    int row, column;
    const char* name;
  };
  const Step steps[] = {
      {"Right", std::string(kKeypadRight), 1, 15, "SONG0002"},
      {"Down", std::string(kKeypadDown), 2, 15, "SONG0007"},
      {"End", std::string(kKeypadEnd), 23, 15, "SONG0112"},
      {"Home", std::string(kKeypadHome), 1, 15, "SONG0002"},
      {"PgDn to the same cell of page 2", std::string(kKeypadPgDn), 1, 15, "SONG0117"},
      {"the 5 moves nothing, Down does", std::string(kKeypad5) + std::string(kKeypadDown), 2, 15,
       "SONG0122"},
      {"PgUp to the same cell of page 1", std::string(kKeypadPgUp), 2, 15, "SONG0007"},
      {"Left", std::string(kKeypadLeft), 2, 1, "SONG0006"},
      {"Up", std::string(kKeypadUp), 1, 1, "SONG0001"},
      {"Up on page 1, row 1 changes nothing, Right moves",
       std::string(kKeypadUp) + std::string(kKeypadRight), 1, 15, "SONG0002"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    session.send(step.keys);
    ASSERT_TRUE(waitForCursorOn(session, step.row, step.column, step.name));
  }
  EXPECT_EQ(session.screen().bells(), 0);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

TEST(KeypadWithNumLockOff, TypesNoDigitInTheFindLine) {
  ScratchDirectory directory;
  directory.writeSongFiles(30);
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(waitForCursorOn(session, 1, 1, "SONG0001"));
  session.send("/2");
  ASSERT_TRUE(waitForRow(session, 24, "Find: 2"));
  // Left and Del are no characters of a name: a bell each, the text as it was ("24." before).
  session.send(std::string(kKeypadLeft) + std::string(kKeypadDel) + "5");
  ASSERT_TRUE(waitForRow(session, 24, "Find: 25"));
  EXPECT_EQ(session.screen().bells(), 2);
  ASSERT_TRUE(waitForCursorOn(session, 5, 57, "SONG0025"));
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

}  // namespace
}  // namespace melvane::e2e
