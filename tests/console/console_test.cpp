// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/number_format.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;

// Drives a Console over a scripted terminal and checks what lands in its screen cells and where
// the print position ends up. Most tests place the position with locate, print with one of the
// three separators, and then compare rows, cells and printPosition(). The fixture gives each test
// a fresh terminal and console, so no state passes between them. Number formatting is checked
// apart from the console, as plain text from formatNumber.
class ConsoleTest : public ::testing::Test {
 protected:
  std::string row(int r) const { return testing::rowText(console.screen(), r); }
  void fillRows() { testing::fillRows(console); }

  // Declared before console, which is built from it; members are built in the order of their
  // declaration.
  ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, ColumnEightyThenWrapOnlyWithTheNextCharacter) {
  console.locate(5, 80);
  // Column 81 means that the row is full and the wrap still pending. The row changes only with the
  // next character or line end, so a line end here must not count twice.
  console.printText("A", Separator::Adjacent);
  EXPECT_EQ(console.printPosition(), (Position{5, 81}));
  console.printText("", Separator::EndLine);  // one row down, not two
  EXPECT_EQ(console.printPosition(), (Position{6, 1}));

  console.locate(5, 79);
  console.writeCharacter('x');
  console.writeCharacter('y');
  console.writeCharacter('z');
  EXPECT_EQ(console.screen().at(5, 80).character, 'y');
  EXPECT_EQ(console.screen().at(6, 1).character, 'z');
}

TEST_F(ConsoleTest, TitleColumnLettersStepDownWithoutScrolling) {
  // The last column is the hard case: a wrap done at once plus the line end would move two rows
  // down for each letter.
  for (int r = 1; r <= 16; ++r) {
    console.locate(r, 80);
    console.printText("T", Separator::EndLine);
    EXPECT_EQ(console.printPosition(), (Position{r + 1, 1}));
  }
  EXPECT_EQ(console.screen().at(16, 80).character, 'T');
  EXPECT_EQ(console.screen().at(1, 80).character, 'T');
}

TEST_F(ConsoleTest, EndLineScrollsOnlyRowsOneToTwentyFour) {
  fillRows();
  // Row 23 still has a row below it within the scrolling area, so this line end only moves the
  // position.
  console.locate(23, 1);
  console.printText("", Separator::EndLine);
  EXPECT_EQ(console.printPosition(), (Position{24, 1}));
  EXPECT_EQ(row(1), "ROW1");

  console.printText("", Separator::EndLine);  // on row 24: scrolls
  EXPECT_EQ(console.printPosition(), (Position{24, 1}));
  EXPECT_EQ(row(1), "ROW2");
  EXPECT_EQ(row(23), "ROW24");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "ROW25");

  console.locate(25, 6);
  console.printText("", Separator::EndLine);  // on row 25: scrolls rows 1-24, lands on 24
  EXPECT_EQ(console.printPosition(), (Position{24, 1}));
  EXPECT_EQ(row(1), "ROW3");
  EXPECT_EQ(row(25), "ROW25");
}

TEST_F(ConsoleTest, WholeTextsAreMovedToTheNextRowOnlyWhenTheyDoNotFit) {
  // Two characters need two cells and only column 80 is left, so the text moves as a whole and row
  // 5 stays blank.
  console.locate(5, 80);
  console.printText("AB", Separator::Adjacent);
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(row(6), "AB");

  // Ten characters from column 71 end exactly in column 80, so they fit and the position rests at
  // 81.
  console.locate(7, 71);
  console.printText("0123456789", Separator::Adjacent);
  EXPECT_EQ(row(7), std::string(70, ' ') + "0123456789");
  EXPECT_EQ(console.printPosition(), (Position{7, 81}));

  const std::string longText(100, 'L');  // from column 1 it starts where it is
  console.locate(9, 1);
  // No row can hold 100 characters, so the text is split: 80 on row 9 and 20 on row 10.
  console.printText(longText, Separator::Adjacent);
  EXPECT_EQ(row(9), std::string(80, 'L'));
  EXPECT_EQ(row(10), std::string(20, 'L'));
}

TEST_F(ConsoleTest, NextZoneNearTheRightEdgeGoesToTheNextRow) {
  // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. From 50 the next start is 57;
  // from 57 it would be 71, where a full zone no longer fits before column 80, so the position
  // goes to the next row.
  const struct {
    int column;
    Position after;
  } cases[] = {{1, {3, 15}}, {15, {3, 29}}, {50, {3, 57}},
               {57, {4, 1}}, {66, {4, 1}},  {80, {4, 1}}};
  for (const auto& c : cases) {
    console.locate(3, c.column);
    console.printText("", Separator::NextZone);
    EXPECT_EQ(console.printPosition(), c.after) << "from column " << c.column;
  }
  console.locate(3, 81 - 1);
  console.printText("X", Separator::NextZone);  // column 81
  EXPECT_EQ(console.printPosition(), (Position{4, 1}));
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColourEverywhere) {
  console.setColour(7, 1);
  console.clearScreen();
  for (const int r : {1, 12, 25}) {
    // The attribute holds the background in its high half and the foreground in its low half: 1
    // and 7 give 0x17.
    for (const int c : {1, 80}) EXPECT_EQ(console.screen().at(r, c), (Cell{' ', 0x17}));
  }
  EXPECT_EQ(console.printPosition(), (Position{1, 1}));
}

TEST_F(ConsoleTest, ColoursBlinkAndFoldBrightBackgrounds) {
  // Foreground 31 is 15 plus 16, and the 16 turns into blinking. Background 15 loses its bright
  // bit and becomes 7.
  console.setColour(31, 15);
  console.printText("X", Separator::Adjacent);
  const std::uint8_t attribute = console.screen().at(1, 1).attribute;
  EXPECT_TRUE(blinks(attribute));
  EXPECT_EQ(foregroundOf(attribute), 15);
  EXPECT_EQ(backgroundOf(attribute), 7);
}

TEST_F(ConsoleTest, OutOfRangeIsIllegalFunctionCall) {
  const struct { int row, column; } badPlaces[] = {{26, 1}, {0, 1}, {1, 0}, {1, 81}};
  for (const auto& p : badPlaces) {
    EXPECT_THROW(console.locate(p.row, p.column), Failure) << p.row << "," << p.column;
  }
  EXPECT_NO_THROW(console.locate(25, 1));
  // Each pair lies one step outside the accepted ranges, 0 to 31 for the foreground and 0 to 15
  // for the background.
  for (const auto& [f, b] : {std::pair{32, 0}, {0, 16}, {-1, 0}, {0, -1}}) {
    try {
      console.setColour(f, b);
      ADD_FAILURE() << f << " on " << b;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number(), 5);
    }
  }
}

TEST_F(ConsoleTest, PrintNumberWritesTheFormattedValueAndANewLine) {
  console.locate(1, 21);
  console.printNumber(12);
  // The formatted number has a blank on either side, and row() drops the trailing one.
  EXPECT_EQ(row(1), std::string(20, ' ') + " 12");
  EXPECT_EQ(console.printPosition(), (Position{2, 1}));
}

// The form depends on the digits needed, not on size alone. 1e-7 fits in seven decimals and is
// written out, while 1.5e-7 would need eight and takes an exponent. 12345678 has eight digits and
// is rounded to 1.234568E+07. The sign place holds a blank or a minus, and a zero before the point
// is left out.
TEST(NumberFormat, SevenSignificantDigitsThenExponentForm) {
  const struct {
    Number value;
    const char* text;
  } cases[] = {
      {0, " 0 "},
      {1, " 1 "},
      {5, " 5 "},
      {1000, " 1000 "},
      {1234567, " 1234567 "},
      {9999999, " 9999999 "},
      {12345678, " 1.234568E+07 "},
      {10000000, " 1E+07 "},
      {-3, "-3 "},
      {0.5F, " .5 "},
      {-2.25F, "-2.25 "},
      {0.1F, " .1 "},
      {1.5e-7F, " 1.5E-07 "},
      {1e-7F, " .0000001 "},
      {123.456F, " 123.456 "},
      {3e20F, " 3E+20 "},
      {1e38F, " 1E+38 "},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

TEST_F(ConsoleTest, PollKeyGivesTheOldestKeyOrNothing) {
  // Allows one poll without a key, so that pollKey can answer with nothing before the keys are
  // typed.
  terminal.idlePollsLeft = 1;
  EXPECT_EQ(console.pollKey(), std::nullopt);
  terminal.type(extendedKey(scancode::Right));
  terminal.type(characterKey('?'));
  EXPECT_EQ(console.pollKey(), extendedKey(scancode::Right));
  EXPECT_EQ(console.pollKey(), characterKey('?'));
}

}  // namespace
}  // namespace melvane
