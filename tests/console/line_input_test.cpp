// SPDX-License-Identifier: MIT
#include "console/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/program_end.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;
using testing::ScriptEnded;

// Drives inputText with key scripts queued on a scripted terminal, then checks the returned line,
// the console's rows and print position, and what the terminal recorded: bells, cursor, flushes
// and keys left over. A script must be queued before the call, since inputText runs until Enter,
// Ctrl+C or the end of the script. Most editing rules sit in one table run by a single test; the
// tests after it cover colour, cursor, wrapping, scrolling, refused lines and Ctrl+C. The prompt
// is six columns wide, so on a cleared screen the typed text starts in column 7, and many expected
// positions rest on that.
constexpr std::string_view Prompt = "Name: ";

// Takes capital letters only: 'K' (75) less '@' (64) gives code 11, while a small 'k' would give
// 43, a plain plus sign.
constexpr Key ctrl(char letter) noexcept {
  return characterKey(static_cast<std::uint8_t>(letter - '@'));
}
constexpr Key ext(std::uint8_t scan) noexcept {
  return extendedKey(scan);
}

// For an empty or all-blank text find_last_not_of returns npos, and npos + 1 wraps to 0, so the
// result is empty.
std::string withoutTrailingBlanks(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A piece of a key script: typed characters or one key.
struct Piece {
  // The constructors are implicit so that a braced Script can mix literals, strings and keys. This
  // one is needed beside the std::string one, because a literal would otherwise take two
  // user-defined conversions to become a Piece, which the language does not allow.
  Piece(const char* characters) : characters(characters) {}
  Piece(std::string characters) : characters(std::move(characters)) {}
  // Leaves characters empty, which is how type() tells a key from text. An empty string as a piece
  // would therefore be sent as a default Key.
  Piece(Key key) : key(key) {}
  std::string characters;
  Key key;
};
using Script = std::vector<Piece>;

class LineInputTest : public ::testing::Test {
 protected:
  void type(const Script& script) {
    for (const auto& piece : script) {
      if (piece.characters.empty()) {
        terminal.type(piece.key);
      } else {
        terminal.type(piece.characters);
      }
    }
  }
  // Adds the Enter itself, so scripts leave it out. Keys queued earlier by type() or
  // terminal.type() are read before this script.
  std::string enter(const Script& script) {
    type(script);
    terminal.type("\r");
    return inputText(console, Prompt);
  }
  // The cursor the terminal was shown while the program waited for the next key.
  VisibleCursor cursorWhileWaiting(const Script& script) {
    type(script);
    // With no idle polls left, the terminal throws ScriptEnded once the keys run out, instead of
    // letting inputText wait. The input is abandoned half-way, so the console keeps the unfinished
    // line until the caller clears it.
    terminal.idlePollsLeft = 0;
    EXPECT_THROW(inputText(console, Prompt), ScriptEnded);
    return terminal.lastCursor;
  }
  // Reads the console's own screen, not what the terminal was sent, so no flush is needed first.
  std::string row(int r) const { return testing::rowText(console.screen(), r); }
  void fillRows() { testing::fillRows(console); }

  // Must stay declared before console, which is built from it; members are constructed in the
  // order of declaration.
  ScriptedTerminal terminal;
  Console console{terminal};
};

struct EditCase {
  const char* name;
  Script keys;  // Enter follows
  // The line as edited, with any trailing blanks; the test strips them before comparing it with
  // the result.
  std::string line;
  // One bell is expected for each refused key; ignored keys such as Ctrl+J and F1 ring none.
  int bells = 0;
};

// The longest line accepted, 255 characters. It must stay above editCases, whose initialisers copy
// it.
const std::string full(255, 'a');

// Tab stops count from the start of the text, not from the screen column: after "ab" a Tab adds
// six blanks to reach position 8. In TabStopsAtLimit the text is 252 long and the Tab would go to
// 256, but only three blanks fit, so it stops at 255 with one bell; Left then steps back to the
// last blank and "b" overwrites it, leaving two.
const EditCase editCases[] = {
    {"Typed", {"hello"}, "hello"},
    {"OverwriteAtStart", {"abcd", ext(scancode::Home), "XY"}, "XYcd"},
    {"InsModeInserts", {"abcd", ext(scancode::Home), ext(scancode::Ins), "XY"}, "XYabcd"},
    {"CtrlRInsertsCtrlKHome", {"abcd", ctrl('K'), ctrl('R'), "X"}, "Xabcd"},
    {"InsTwiceOverwrites", {"abcd", ctrl('K'), ctrl('R'), ctrl('R'), "X"}, "Xbcd"},
    {"MoveEndsInsertMode", {"abcd", ctrl('K'), ctrl('R'), "X", ext(scancode::Right), "Y"}, "XaYcd"},
    {"DelKeepsInsertMode", {"abcd", ctrl('K'), ctrl('R'), ext(scancode::Del), "X"}, "Xbcd"},
    {"BackspaceKeepsInsertMode",
     {"abcd", ext(scancode::Left), ext(scancode::Left), ctrl('R'), "\b", "X"},
     "aXcd"},
    {"TabInsertsInInsertMode",
     {"abcd", ext(scancode::Left), ext(scancode::Left), ext(scancode::Left), ctrl('R'), "\tX"},
     "a       Xbcd"},
    {"BackspaceDeletesLeft", {"abc\b"}, "ab"},
    {"BackspaceAtStartDeletesUnder", {"abc", ext(scancode::Home), "\b"}, "bc"},
    {"BackspaceOnEmptyLine", {"\b"}, ""},
    {"DelUnderPosition", {"abc", ext(scancode::Home), ext(scancode::Del)}, "bc"},
    {"DelAtEnd", {"abc", ext(scancode::Del)}, "abc"},
    {"LeftAndCode29", {"abc", ext(scancode::Left), characterKey(29), "X"}, "aXc"},
    {"LeftStopsAtStart", {"abc", ext(scancode::Home), ext(scancode::Left), "X"}, "Xbc"},
    {"RightInside", {"abc", ext(scancode::Home), ext(scancode::Right), "X"}, "aXc"},
    {"RightAtEndAddsBlank", {"ab", ext(scancode::Right), "c"}, "ab c"},
    {"Code28AtEndAddsBlank", {"ab", characterKey(28), characterKey(28), "c"}, "ab  c"},
    {"EndAndCtrlN",
     {"abc", ext(scancode::Home), ext(scancode::End), "d", ctrl('K'), ctrl('N'), "e"},
     "abcde"},
    {"CtrlLeftToPreviousWord", {"one two", ext(scancode::CtrlLeft), "X"}, "one Xwo"},
    {"CtrlBTwice", {"one two", ctrl('B'), ctrl('B'), "X"}, "Xne two"},
    {"WordsAreLettersAndDigits", {"ab.c9-ef", ctrl('B'), ctrl('B'), "X"}, "ab.X9-ef"},
    {"CtrlRightToNextWord",
     {"one two three", ctrl('K'), ext(scancode::CtrlRight), "X"},
     "one Xwo three"},
    {"CtrlFTwice", {"one  two three", ctrl('K'), ctrl('F'), ctrl('F'), "X"}, "one  two Xhree"},
    {"CtrlFAfterLastWordToEnd", {"one two", ctrl('K'), ctrl('F'), ctrl('F'), "X"}, "one twoX"},
    {"CtrlEndErasesToEnd",
     {"abcdef", ext(scancode::Left), ext(scancode::Left), ext(scancode::Left),
      ext(scancode::CtrlEnd)},
     "abc"},
    {"CtrlEErasesToEnd", {"abc def", ctrl('K'), ctrl('F'), ctrl('E'), "x"}, "abc x"},
    {"EscErasesLine", {"abc", characterKey(keycode::Esc), "d"}, "d"},
    {"CtrlUErasesLine", {"abc", ext(scancode::Left), ctrl('U'), "d"}, "d"},
    {"TabToNextMultipleOfEight", {"ab\tc"}, "ab      c"},
    {"TabAtMultipleWritesEight", {"abcdefgh\tc"}, "abcdefgh        c"},
    {"CtrlJIgnored", {"a", ctrl('J'), "b"}, "ab"},
    {"FunctionKeysIgnored",
     {"a", ext(scancode::F1), ext(scancode::F10), ext(scancode::F11), ext(scancode::F12), "b"},
     "ab"},
    {"UpDownCtrlTRefused", {"a", ext(scancode::Up), ext(scancode::Down), ctrl('T'), "b"}, "ab", 3},
    {"OtherKeysRefused",
     {"a", ext(scancode::PgDn), ext(32), ctrl('G'), ctrl('L'), characterKey(30), characterKey(31),
      "b"},
     "ab",
     6},
    // The modified keys but Ctrl+Left, Ctrl+Right and Ctrl+End: Alt+Left, Alt+Home, Alt+Del,
    // Ctrl+Up, Ctrl+Home, Ctrl+Del, Shift+F1, Ctrl+F1, Alt+F1, Alt+F12.
    {"ModifiedKeysRefused",
     {"ab", ext(scancode::AltLeft), ext(scancode::AltHome), ext(scancode::AltDel),
      ext(scancode::CtrlUp), ext(scancode::CtrlHome), ext(scancode::CtrlDel),
      ext(scancode::ShiftF1), ext(scancode::CtrlF1), ext(scancode::AltF1), ext(scancode::AltF12),
      "c"},
     "abc",
     10},
    // ESC and a key: Alt+Enter (no Enter), Alt+?, Alt+Space, Alt+Tab, Alt+Backspace, Alt+comma,
    // Alt with a key that has no code.
    {"AltWithAnyKeyRefused",
     {"ab", ext(28), ext(53), ext(57), ext(165), ext(14), ext(51), ext(scancode::AltOther), "c"},
     "abc",
     7},
    // Shift+Tab is no Tab; a character beyond ASCII (or a byte that is no UTF-8) is one key,
    // refused once; rxvt's Shift+F3 is refused as every modified function key is.
    {"ShiftTabAndCharactersBeyondAsciiRefused",
     {"ab", ext(scancode::ShiftTab), ext(scancode::BeyondAscii), ext(scancode::ShiftF3), "c"},
     "abc",
     3},
    {"AllowedControlCodesTyped",
     {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
    {"LimitRefusesTheNextCharacter", {full, "b"}, full, 1},
    {"LimitRefusesInsert", {full, ctrl('K'), ctrl('R'), "b"}, full, 1},
    {"LimitStillOverwrites", {full, ctrl('K'), "b"}, "b" + full.substr(1)},
    {"LimitRefusesRightAtEnd", {full, ext(scancode::Right)}, full, 1},
    {"TabStopsAtLimit",
     {full.substr(3), "\t", ext(scancode::Left), "b"},
     full.substr(3) + "  b",
     1},
};

TEST_F(LineInputTest, EditingKeys) {
  for (const auto& c : editCases) {
    SCOPED_TRACE(c.name);
    // All cases share one console and terminal, so the screen and the bell count start afresh for
    // each; row(1) below relies on the prompt being back at the top.
    console.clearScreen();
    terminal.bells = 0;
    EXPECT_EQ(enter(c.keys), withoutTrailingBlanks(c.line));
    EXPECT_EQ(terminal.bells, c.bells);
    // Only the first row is compared: for the 255-character lines that is the prompt and the first
    // 74 characters.
    EXPECT_EQ(row(1),
              withoutTrailingBlanks((std::string(Prompt) + c.line).substr(0, ScreenColumns)));
    // A key left over would be read by the next case as its own.
    EXPECT_EQ(terminal.keysLeft(), 0u);
  }
}

TEST_F(LineInputTest, PromptAndEchoInTheCurrentColourThenNextRow) {
  console.locate(5, 10);
  console.setColour(14, 1);
  EXPECT_EQ(enter({"ab"}), "ab");
  EXPECT_EQ(row(5), "         Name: ab");
  EXPECT_EQ(console.screen().at(5, 10).attribute, attributeOf(14, 1));
  // Column 17 holds the "b": the prompt takes columns 10 to 15 and "a" is in 16. So both the
  // prompt and the echo are checked for colour.
  EXPECT_EQ(console.screen().at(5, 17).attribute, attributeOf(14, 1));
  EXPECT_EQ(console.printPosition(), (Position{6, 1}));

  EXPECT_EQ(enter({}), "");
  EXPECT_EQ(row(6), "Name:");
  EXPECT_EQ(console.printPosition(), (Position{7, 1}));
}

TEST_F(LineInputTest, KeysAfterEnterStayQueued) {
  terminal.type("ab\rzz");
  EXPECT_EQ(inputText(console, Prompt), "ab");
  EXPECT_EQ(terminal.keysLeft(), 2u);
}

// Expected columns are 7 plus the edit position. In TabKeepsInsertMode the Tab moves from position
// 2 to 8, giving column 15; 74 characters fill the row to column 80, so the cursor shows at the
// start of row 2.
TEST_F(LineInputTest, CursorShapeAndCellWhileWaiting) {
  struct {
    const char* name;
    Script keys;
    VisibleCursor cursor;
  } const cases[] = {
      {"Empty", {}, {CursorShape::Underline, {1, 7}}},
      {"AfterText", {"ab"}, {CursorShape::Underline, {1, 9}}},
      {"Insert", {"ab", ext(scancode::Ins)}, {CursorShape::HalfBlock, {1, 9}}},
      {"InsertEndedByHome",
       {"ab", ext(scancode::Ins), ext(scancode::Home)},
       {CursorShape::Underline, {1, 7}}},
      {"TabKeepsInsertMode", {"ab", ext(scancode::Ins), "\t"}, {CursorShape::HalfBlock, {1, 15}}},
      {"InsertEndedByCtrlEnd",
       {"ab", ext(scancode::Left), ctrl('R'), ext(scancode::CtrlEnd)},
       {CursorShape::Underline, {1, 8}}},
      {"InsertEndedByEsc",
       {"ab", ctrl('R'), characterKey(keycode::Esc)},
       {CursorShape::Underline, {1, 7}}},
      {"OnRightEdgeShownOnNextRow", {std::string(74, 'x')}, {CursorShape::Underline, {2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console.clearScreen();
    EXPECT_EQ(cursorWhileWaiting(c.keys), c.cursor);
  }
  console.clearScreen();
  EXPECT_EQ(enter({"ab"}), "ab");
  // The cursor hidden after Enter reaches the terminal only with a flush, and lastCursor holds
  // what the terminal was last shown.
  console.flush();
  EXPECT_EQ(terminal.lastCursor.shape, CursorShape::Hidden);
}

TEST_F(LineInputTest, TypedAheadKeysAreDrawnSixteenAtATime) {
  EXPECT_EQ(cursorWhileWaiting({std::string(40, 'x')}).at, (Position{1, 47}));
  EXPECT_EQ(terminal.flushes, 3);  // after keys 16 and 32, then the wait
}

TEST_F(LineInputTest, RefusedLineAnsweredWithRedoFromStart) {
  // Queued ahead of the script below, so this line is read first and refused for its bare comma.
  // The quoted one answers the second prompt, and comes back without its quotes and the blanks
  // around them.
  terminal.type("a,b\r");
  EXPECT_EQ(enter({"  \"a,b\"  "}), "a,b");
  EXPECT_EQ(row(1), "Name: a,b");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "Name:   \"a,b\"");
  EXPECT_EQ(console.printPosition(), (Position{5, 1}));
}

TEST_F(LineInputTest, LongLineWrapsOntoTheNextRow) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
  // Home and Del at the front pull every later character back one cell across the row boundary: 99
  // remain, 74 on row 1 and 25 on row 2. End in the next script puts the edit position on row 2,
  // so that Enter leads to row 3.
  type({text, ext(scancode::Home), ext(scancode::Del)});
  EXPECT_EQ(enter({ext(scancode::End)}), text.substr(1));
  EXPECT_EQ(row(1), std::string(Prompt) + text.substr(1, 74));
  EXPECT_EQ(row(2), text.substr(75));  // the freed last cell is blank again
  EXPECT_EQ(console.printPosition(), (Position{3, 1}));

  // Enter leaves from the row where the edit position stands.
  console.clearScreen();
  EXPECT_EQ(enter({text, ext(scancode::Home)}), text);
  EXPECT_EQ(console.printPosition(), (Position{2, 1}));

  // A prompt that ends on the right edge: the echo and Enter start on the next row.
  console.clearScreen();
  // Six columns from 75 end exactly at 80. Enter on the empty line then moves down one row, not
  // two.
  console.locate(1, 75);
  EXPECT_EQ(enter({}), "");
  EXPECT_EQ(console.printPosition(), (Position{2, 1}));
  console.locate(1, 75);
  EXPECT_EQ(enter({"ab"}), "ab");
  EXPECT_EQ(row(2), "ab");
  EXPECT_EQ(console.printPosition(), (Position{3, 1}));
}

// The 80 characters wrap from row 24, which scrolls the prompt up to row 23. Inserting "AB" makes
// 82, 74 beside the prompt and 8 below it. End brings the edit position back to row 24, so Enter
// scrolls once more and the prompt finishes on row 22. Row 25 takes no part in the scrolling.
TEST_F(LineInputTest, PromptOnTheBottomRowScrolls) {
  fillRows();
  console.locate(24, 1);
  const std::string text(80, 'x');
  EXPECT_EQ(enter({text, ctrl('K'), ctrl('R'), "AB", ext(scancode::End)}), "AB" + text);
  EXPECT_EQ(row(1), "ROW3");  // one scroll for the wrap, one for Enter
  EXPECT_EQ(row(22), std::string(Prompt) + "AB" + text.substr(0, 72));
  EXPECT_EQ(row(23), text.substr(0, 8));
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "ROW25");
  EXPECT_EQ(console.printPosition(), (Position{24, 1}));
}

TEST_F(LineInputTest, CtrlCWritesBreakAfterTheTextAndEnds) {
  // Home and Ins leave the edit position at the start in insert mode, which shows that *Break*
  // goes after the whole text and neither overwrites it nor is inserted into it.
  type({"abc", ext(scancode::Home), ext(scancode::Ins), characterKey(keycode::CtrlC), "more"});
  try {
    inputText(console, Prompt);
    ADD_FAILURE() << "Ctrl+C did not end the input";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.way, ProgramEnd::Way::Break);
  }
  EXPECT_EQ(row(1), "Name: abc*Break*");
  // Six columns of prompt, three of text and seven of *Break* end in column 16; no new row is
  // begun.
  EXPECT_EQ(console.printPosition(), (Position{1, 17}));
  // The four keys of "more" stay unread after Ctrl+C.
  EXPECT_EQ(terminal.keysLeft(), 4u);
}

}  // namespace
}  // namespace melvane
