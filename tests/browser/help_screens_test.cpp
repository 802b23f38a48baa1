// SPDX-License-Identifier: MIT
#include "browser/help_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_support.h"
#include "console/program_end.h"
#include "text/version.h"

namespace melvane::testing {
namespace {

// Rows 2 to 11 of both help screens. The text is compared character for character, spelling and
// double blanks included; the banner on row 1 is checked apart because it carries the version.
const std::vector<std::string> SharedHeadAfterBanner = {
    "",
    "This program will let you create a point DAT  file  containing  the  name of",
    "your ROLs. The path name is optional. To tag files press  SpaceBar  to untag",
    "them press SPACEBAR same key. Press the enter key to create the .DAT file. If",
    "you want, you can also edit a existing DAT file.",
    "",
    "Command line: /? Help",
    "              /r Load a DAT file",
    "              [DRIVE]:\\path\\",
    "",
};

// Rows 12 to 16 of the command-line help, which with the banner and the shared head makes sixteen
// lines.
const std::vector<std::string> CommandHelpTail = {
    "Please do not write a filespec. You can only write a path to know where to find",
    "the ROLs.",
    "",
    "Also availble from author: GRAVLOCK.ZIP and KINDSCAN.ZIP",
    "Any comment or the source code are also available from AUTHOR.",
};

// Rows 12 to 21 of the help inside the browser. Each doubled backslash is one character on the
// screen.
const std::vector<std::string> BrowserHelpTail = {
    "The last [\\] in the path is very important. Please write a [\\] at then end",
    "of the last sub directory you have written (C:\\DOWNLOAD\\). Jst write a path",
    "",
    "To move, use the cusors keys. To go to the end of the current page, press",
    "END. To go to the top, press Home. Press spacebar to toggle files. To access",
    "help, press ?",
    "",
    "More keys: p plays the song under the cursor (p again stops it), a plays the",
    "tagged songs in turn, t tells how long they play, / finds a song by its name,",
    "n finds the next one, PgUp and PgDn turn the page, Ctrl+C ends without writing.",
};

// The head is taken by value, so the shared lines stay as they are for the next test.
std::vector<std::string> joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string trimmed(std::string text) {
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased. A text without trailing blanks is erased from its end, which removes nothing.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Rows 2 onwards hold the lines exactly; the rows below them stay blank.
void expectLinesFromRow2(const Screen& screen, const std::vector<std::string>& lines) {
  for (int row = 2; row <= ScreenRows; ++row) {
    const std::size_t i = static_cast<std::size_t>(row - 2);
    EXPECT_EQ(trimmed(rowText(screen, row)), i < lines.size() ? lines[i] : "") << "row " << row;
  }
}

void expectBanner(const Screen& screen) {
  const std::string banner = trimmed(rowText(screen, 1));
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // banner begins with the name and version.
  EXPECT_EQ(banner.rfind("Melvane " + std::string(Version) + " ", 0), 0u) << banner;
  // Trailing blanks are already gone, so this means column 80 is blank.
  EXPECT_LE(banner.size(), 79u);
  const auto open = banner.find('[');
  // This leaves the function when there is no bracket, so the checks below have a position to
  // start from and back() is not called on an empty string.
  ASSERT_NE(open, std::string::npos) << banner;
  EXPECT_NE(banner.find("README", open), std::string::npos) << banner;
  EXPECT_EQ(banner.back(), ']');
}

TEST(ShowCommandHelp, WritesTheSixteenLinesWaitsForAKeyAndEndsTheProgram) {
  ScriptedTerminal terminal{characterKey('x')};
  Console console(terminal);
  EXPECT_THROW(showCommandHelp(console), ProgramEnd);
  expectBanner(console.screen());
  expectLinesFromRow2(console.screen(), joined(SharedHeadAfterBanner, CommandHelpTail));
  // The sixteenth line ends with a line break too, which leaves the print position at the start of
  // row 17.
  EXPECT_EQ(console.printPosition(), (Position{17, 1}));
  // The one scripted key is gone, so the help did wait for it before ending the program.
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST(ShowCommandHelp, WritesWithoutClearingOrSettingAColour) {
  ScriptedTerminal terminal{Enter};
  Console console(terminal);
  // The colour is set before the clear so that the whole screen carries 2 on 4, a pair the help
  // would visibly change if it set its own.
  console.setColour(2, 4);
  console.clearScreen();
  console.locate(20, 30);
  console.printText("kept", Separator::Adjacent);
  // The help prints from the current position, so it has to be put back to the top; "kept" on row
  // 20 then lies below its sixteen rows.
  console.locate(1, 1);
  EXPECT_THROW(showCommandHelp(console), ProgramEnd);
  EXPECT_EQ(trimmed(rowText(console.screen(), 20)), std::string(29, ' ') + "kept");
  EXPECT_EQ(console.screen().at(1, 1).attribute, attributeOf(2, 4));
}

TEST(ShowHelp, ClearsInTheColoursInForceAndWritesTheBrowserLines) {
  for (const auto& [foreground, background] : {std::pair{7, 0}, std::pair{15, 5}}) {
    SCOPED_TRACE(foreground);
    const PageGrid grid = gridOf(7);
    ScriptedTerminal terminal;  // no key: the wait runs out while the help is shown
    Console console(terminal);
    console.setColour(foreground, background);
    // The wait ends by the exception, before the page could be drawn again, so the help is still
    // there to be read.
    EXPECT_THROW(showHelp(console, grid, 1), ScriptEnded);
    expectBanner(console.screen());
    expectLinesFromRow2(console.screen(), joined(SharedHeadAfterBanner, BrowserHelpTail));
    for (int row = 1; row <= ScreenRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        // Blank cells count as well, which shows that the screen was cleared in this colour and
        // not only printed on. The assertion stops at the first wrong cell instead of reporting
        // each one.
        ASSERT_EQ(console.screen().at(row, column).attribute, attributeOf(foreground, background));
      }
    }
  }
}

TEST(ShowHelp, AKeyClosesItAndThePageIsDrawnAgain) {
  PageGrid grid = gridOf(200);
  // A tag on the page to be redrawn makes the comparison notice a redraw that loses it.
  grid.at(2, 3, 4).tagFlag = true;
  // Enter closes the help; Esc must still be waiting afterwards, which shows that only one key was
  // taken.
  ScriptedTerminal terminal{Enter, Esc};
  Console console(terminal);
  showHelp(console, grid, 2);
  EXPECT_EQ(terminal.keysLeft(), 1u);
  ScriptedTerminal scratch;
  // The expected page is drawn on a second console with its own terminal, so nothing the help left
  // behind can get into it.
  Console expected(scratch);
  drawPage(expected, grid, 2);
  EXPECT_EQ(firstDifference(console.screen(), expected.screen()), "");
  EXPECT_EQ(console.colour(), Plain);
}

TEST(WaitKey, ConsumesExactlyOneKeyOfAnyKind) {
  for (const Key key : {Enter, Esc, Help, Right, characterKey('a')}) {
    ScriptedTerminal terminal{key, characterKey('z')};
    terminal.idlePollsLeft = 0;
    Console console(terminal);
    waitKey(console);
    EXPECT_EQ(terminal.keysLeft(), 1u);
    // The key left over is the second one, so the first was taken and not merely skipped past.
    EXPECT_EQ(console.pollKey(), characterKey('z'));
  }
}

// Ctrl+C closes the command-line help as any key does; at the in-browser help it ends the
// program as SIGINT does.
TEST(WaitKey, CtrlCIsAnyKeyOrTheInterrupt) {
  {
    ScriptedTerminal terminal{characterKey(keycode::CtrlC)};
    Console console(terminal);
    try {
      showCommandHelp(console);
    } catch (const ProgramEnd& end) {
      // The interrupt key must not turn this into an end by signal.
      EXPECT_EQ(end.way, ProgramEnd::Way::Normal);
    }
  }
  const PageGrid grid = gridOf(7);
  ScriptedTerminal terminal{characterKey(keycode::CtrlC), Enter};
  Console console(terminal);
  try {
    showHelp(console, grid, 1);
    // Without this, a help that closed on Ctrl+C and returned would pass, as the checks in the
    // handler would not run.
    ADD_FAILURE() << "the help returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.way, ProgramEnd::Way::Signal);
    EXPECT_EQ(end.signal, InterruptSignal);
  }
  EXPECT_EQ(terminal.keysLeft(), 1u);
}

TEST(WaitKey, KeepsWaitingThroughIdlePolls) {
  ScriptedTerminal terminal;
  terminal.idlePollsLeft = 2;
  Console console(terminal);
  // No key is scripted, so the wait can end only when the script runs out; returning from an idle
  // poll would fail the test.
  EXPECT_THROW(waitKey(console), ScriptEnded);
}

}  // namespace
}  // namespace melvane::testing
