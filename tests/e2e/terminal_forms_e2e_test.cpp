// SPDX-License-Identifier: MIT
// What a real terminal needs and sends: keypad transmit mode while the program runs and never
// after it, st's Del as keypad mode makes it, Shift+Tab and characters beyond ASCII refused
// with one bell each, an unfinished sequence that turns into a key of its own after the wait,
// and the browser's readings of Alt+D, "n" after a find line closed with Esc, and a character
// beyond ASCII in the find line.
#include <signal.h>

#include <algorithm>
#include <filesystem>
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

// Both sequences count as one string, so a match needs the cursor key part and the keypad part
// next to each other in this order. The same holds for the local pair that undoes them.
constexpr std::string_view kKeypadTransmit = "\x1b[?1h\x1b=";
constexpr std::string_view kKeypadLocal = "\x1b[?1l\x1b>";
constexpr std::string_view kShiftTab = "\x1b[Z";
constexpr std::string_view kEAcute = "\xc3\xa9";
constexpr std::string_view kStDel = "\x1b[3~";  // st's Del with keypad transmit mode on
// Two literals, because a hex escape takes every hex digit after it: "\x1bd" would be read as one
// escape with the value 0x1bd, too large for a char.
constexpr std::string_view kAltD =
    "\x1b"
    "d";
constexpr int kTaggedBackground = 5;
constexpr int kHighlightBackground = 4;

StartOptions startIn(const ScratchDirectory& directory) {
  StartOptions options;
  options.directory = directory.path();
  return options;
}

// Counts each BEL byte in all that received() holds, not just the latest ones. A test therefore
// compares with a count taken earlier, or expects a total for the whole session.
int bells(const PtySession& session) {
  const std::string& received = session.screen().received();
  return static_cast<int>(std::count(received.begin(), received.end(), '\a'));
}

// The search goes on one character after each match, so overlapping matches count too: "aa" is in
// "aaa" twice. The keypad strings cannot overlap themselves, so for them this is the plain number
// of times sent.
std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Waits for the row to read exactly the text.
::testing::AssertionResult waitForRow(PtySession& session, int row, const std::string& text) {
  // The whole row has to match. waitForRowText is looser: it accepts "SONG0001" for a row that
  // shows further songs beside it.
  return session.waitFor([&] { return session.screen().rowText(row) == text; }, kDefaultTimeout,
                         "row " + std::to_string(row) + " reading \"" + text + "\"");
}

// At the writer's prompt with "li" typed, SONG0001 tagged.
::testing::AssertionResult atThePrompt(PtySession& session) {
  if (auto shown = session.waitForRowText(1, "SONG0001"); !shown) return shown;
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  // The prompt ends in a blank, which a row's text lacks while nothing stands after it, so the
  // last character is left out of the comparison.
  if (auto shown = session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1));
      !shown) {
    return shown;
  }
  // Half a name: a test that adds "st" and Enter gets the file LIST, which shows what the keys in
  // between did to the line.
  session.send("li");
  return session.waitForRowText(1, std::string(kWriterPrompt) + "li");
}

enum class WayOut { Enter, Esc, Sigterm };

class KeypadMode : public ::testing::TestWithParam<WayOut> {};

TEST_P(KeypadMode, IsOnWhileTheProgramRunsAndOffAfterIt) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(startIn(directory));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  const std::string& received = session.screen().received();
  EXPECT_EQ(countOf(received, kKeypadTransmit), 1U);
  // A missing sequence fails here too, since npos is less than no position.
  EXPECT_LT(received.find(kKeypadTransmit), received.find("SONG0001")) << "before the screen";
  EXPECT_TRUE(session.screen().keypadTransmit());
  switch (GetParam()) {
    case WayOut::Enter:
      // Sent in one go without waiting for the prompt; the name and the second Enter wait in the
      // terminal's input until the writer reads them.
      session.send(std::string(keys::kEnter) + "list" + std::string(keys::kEnter));
      EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
      break;
    case WayOut::Esc:
      session.send(keys::kEsc);
      EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
      break;
    case WayOut::Sigterm:
      session.signal(SIGTERM);
      // The wait status must name the signal itself, so a handler that cleans up and then exits
      // with a code would fail here.
      EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
      break;
  }
  // Exactly one: a way out that gave the keypad back twice would fail as well as one that forgot
  // it. The emulator's state below shows that nothing switched it on again afterwards.
  EXPECT_EQ(countOf(session.screen().received(), kKeypadLocal), 1U);
  EXPECT_FALSE(session.screen().keypadTransmit());
  EXPECT_TRUE(session.terminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(WayOut, KeypadMode,
                         ::testing::Values(WayOut::Enter, WayOut::Esc, WayOut::Sigterm),
                         [](const auto& info) {
                           switch (info.param) {
                             case WayOut::Enter:
                               return std::string("NormalEnd");
                             case WayOut::Esc:
                               return std::string("Esc");
                             case WayOut::Sigterm:
                               return std::string("Sigterm");
                           }
                           return std::string();
                         });

TEST(PromptKeys, StsDelWithKeypadModeDeletesUnderTheCursor) {
  ScratchDirectory directory;
  directory.writeSongFiles(1);
  StartOptions options = startIn(directory);
  options.environment = {{"TERM", "st-256color"}};
  PtySession session(options);
  ASSERT_TRUE(atThePrompt(session));
  ASSERT_TRUE(session.screen().keypadTransmit());
  session.send("xst");
  // From behind "lixst" three steps left put the cursor on the "x". Deleting under it gives
  // "list"; deleting before it, as Backspace does, would give "lxst".
  session.send(std::string(keys::kLeft) + std::string(keys::kLeft) + std::string(keys::kLeft));
  session.send(kStDel);
  ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "list"));
  EXPECT_EQ(bells(session), 0);
  session.send(keys::kEnter);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory.read("LIST"), playlistLine("SONG0001"));
}

TEST(PromptKeys, ShiftTabAndACharacterBeyondAsciiRingOnceEachAndLeaveTheLine) {
  ScratchDirectory directory;
  directory.writeSongFiles(1);
  PtySession session(startIn(directory));
  ASSERT_TRUE(atThePrompt(session));
  for (const std::string_view key : {kShiftTab, kEAcute}) {
    SCOPED_TRACE(key);
    const int before = bells(session);
    session.send(key);
    session.send("s");  // read after the key: the bell for it has come by then
    ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "lis"));
    // One bell per character, not per byte: the two bytes of kEAcute must not ring twice.
    EXPECT_EQ(bells(session), before + 1);
    session.send(keys::kBackspace);
    // Needs the exact match: "lis" also begins with "li", so a looser wait could end before the
    // Backspace was handled.
    ASSERT_TRUE(waitForRow(session, 1, std::string(kWriterPrompt) + "li"));
  }
  session.send("st" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory.read("LIST"), playlistLine("SONG0001"));
}

TEST(PromptKeys, AnUnfinishedSequenceRingsOnceAfterTheWaitAndTheNextKeyIsItsOwn) {
  for (const std::string_view introducer : {"\x1b[", "\x1bO"}) {
    // Without the ESC, so that the trace prints as "[" or "O".
    SCOPED_TRACE(introducer.substr(1));
    ScratchDirectory directory;
    directory.writeSongFiles(1);
    PtySession session(startIn(directory));
    ASSERT_TRUE(atThePrompt(session));
    const int before = bells(session);
    session.send(introducer);
    // The next key may go out only after this bell; sent sooner, it would complete the sequence
    // and be read as one key with it.
    EXPECT_TRUE(session.waitFor([&] { return bells(session) == before + 1; }, kDefaultTimeout,
                                "the bell once the wait is over"));
    // "M" after ESC O would be the keypad's Enter, "A" after ESC [ Up: here they are typed.
    session.send(introducer == "\x1bO" ? "M" : "A");
    ASSERT_TRUE(waitForRow(session, 1,
                           std::string(kWriterPrompt) + (introducer == "\x1bO" ? "liM" : "liA")));
    // Still the one bell: the typed letter was taken without another.
    EXPECT_EQ(bells(session), before + 1);
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "LIST"));
  }
}

TEST(BrowserReadings, AltDTagsAsSpaceDoes) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(startIn(directory));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(kAltD);
  // Tagging moves the cursor on to the next song. Only then does the first cell show the tag's
  // colour, not the cursor's.
  ASSERT_TRUE(session.waitFor(
      [&] { return session.screen().cell(1, 15).background == kHighlightBackground; },
      kDefaultTimeout, "the cursor on SONG0002"));
  EXPECT_EQ(session.screen().cell(1, 1).background, kTaggedBackground);
  session.send(std::string(keys::kEnter) + "list" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory.read("LIST"), playlistLine("SONG0001"));
}

TEST(BrowserReadings, NAfterAFindLineClosedWithEscLooksForTheLastTextFoundWithEnter) {
  ScratchDirectory directory;
  directory.writeSongFiles(15);  // SONG0003 and SONG0013 hold "3"
  PtySession session(startIn(directory));
  ASSERT_TRUE(session.waitForRowText(3, "SONG0015"));
  // Songs stand five to a row, 14 columns apart, starting at column 1. SONG0013 is the third song
  // of the third row: row 3, column 1 + 2 * 14 = 29.
  const auto highlighted = [&](int row, int column) {
    return session.waitFor(
        [&] { return session.screen().cell(row, column).background == kHighlightBackground; },
        kDefaultTimeout, "the cursor on the song found");
  };
  session.send("/3" + std::string(keys::kEnter));
  ASSERT_TRUE(highlighted(1, 29));  // SONG0003
  session.send("/5");
  // The cursor moves while the text is typed, before any Enter, so "5" has been found but never
  // confirmed.
  ASSERT_TRUE(highlighted(1, 57));  // SONG0005
  session.send(keys::kEsc);
  // This wait also keeps Esc and "n" apart: sent together, the two bytes could be read as Alt+N,
  // just as ESC and "d" make Alt+D.
  ASSERT_TRUE(highlighted(1, 29));  // back where "/" was pressed
  session.send("n");
  // From SONG0003 the next "3" is SONG0013, while a search for "5" would stop at SONG0005 on row
  // 1, so the position tells which text was used.
  ASSERT_TRUE(highlighted(3, 29));  // SONG0013: "3" again, not "5"
  EXPECT_EQ(bells(session), 0);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

TEST(BrowserReadings, ACharacterBeyondAsciiInTheFindLineRingsOnce) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(startIn(directory));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("/2");
  ASSERT_TRUE(session.waitForRowText(24, "Find: 2"));
  session.send(kEAcute);
  session.send("\xf0\x9f\x8e\xb5");  // four bytes, one character
  // 0xE9 would begin a three-byte character in UTF-8, but the Backspace after it cannot continue
  // one. It must still act as a key of its own.
  session.send("\xe9");              // a byte that is no UTF-8
  session.send(keys::kBackspace);
  // An empty find line shows that the one Backspace removed the "2", so none of the refused
  // characters had entered the line. It also means all keys before it were read, and the bells can
  // be counted.
  ASSERT_TRUE(waitForRow(session, 24, "Find:"));
  EXPECT_EQ(bells(session), 3);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

}  // namespace
}  // namespace melvane::e2e
