// SPDX-License-Identifier: MIT
#include "browser/page_view.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "browser/browser_support.h"

namespace melvane::testing {
namespace {

// Checks how a page of names is laid out and coloured, and how the title is written down the right
// edge. The layout test builds the 25 rows it expects from the same grid that drawPage() is given,
// and compares whole rows, so text in a gap or below the names fails as well. Other tests spell
// out two rows by hand and check the colour of each cell on the screen. The title has 16
// characters and so covers rows 1 to 16 of column 80.
constexpr std::string_view TitleText = "Melvane   HELP:?";

// The 25 rows the page shows: the given names at the column pitch, the title in column 80.
std::array<std::string, ScreenRows> expectedRows(const PageGrid& grid, int page) {
  std::array<std::string, ScreenRows> rows;
  rows.fill(std::string(ScreenColumns, ' '));
  for (int row = 1; row <= GridRows; ++row) {
    for (int column = 1; column <= GridColumns; ++column) {
      const std::string& name = grid.at(page, column, row).name;
      // Column 2 starts at index 14, which is screen column 15. As many blanks are replaced as the
      // name has characters, so the row stays 80 wide, and an empty name changes nothing.
      rows[row - 1].replace((column - 1) * 14, name.size(), name);
    }
  }
  for (std::size_t i = 0; i < TitleText.size(); ++i) rows[i][79] = TitleText[i];
  return rows;
}

struct DrawCase {
  const char* name;
  int songs;
  int page;
};

TEST(DrawPage, ShowsTheNamesAtTheColumnPitchAndTheTitleDownColumn80) {
  // A page holds 5 x 23 = 115 names: 230 songs fill page 2 exactly, and 1000 leave 80 names, or 16
  // rows, for page 9.
  const DrawCase cases[] = {
      {"page without names", 3, 2},
      {"seven names", 7, 1},
      {"full page", 230, 2},
      {"last page of 1000", 1000, 9},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PageGrid grid = gridOf(c.songs);
    ScriptedTerminal terminal;
    Console console(terminal);
    console.setColour(15, 5);
    // Text and a colour left on the screen beforehand show whether drawPage() clears it first.
    console.printText("left over", Separator::EndLine);
    drawPage(console, grid, c.page);
    const auto expected = expectedRows(grid, c.page);
    for (int row = 1; row <= ScreenRows; ++row) {
      EXPECT_EQ(rowText(console.screen(), row), expected[row - 1]) << "row " << row;
    }
  }
}

TEST(DrawPage, SevenNamesFillRowOneAndStartRowTwo) {
  const PageGrid grid = gridOf(7);
  ScriptedTerminal terminal;
  Console console(terminal);
  drawPage(console, grid, 1);
  // Only 79 characters are compared, because column 80 belongs to the title. The five names end at
  // 56 + 5 = 61, and 18 blanks make up the rest.
  EXPECT_EQ(rowText(console.screen(), 1).substr(0, 79),
            "S0001         S0002         S0003         S0004         S0005" + std::string(18, ' '));
  EXPECT_EQ(rowText(console.screen(), 2).substr(0, 79),
            "S0006         S0007" + std::string(60, ' '));
  EXPECT_EQ(rowText(console.screen(), 3).substr(0, 79), std::string(79, ' '));
}

TEST(DrawPage, EachNameInItsTagColoursTheRestLightGreyOnBlack) {
  PageGrid grid = gridOf(115);
  // Tagged and untagged cells in every order, and the page's last cell tagged.
  for (const int k : {1, 3, 4, 6, 115}) {
    // Song 6 has slot 5, which is column 1 of row 2; song 115 has slot 114, which is column 5 of
    // row 23.
    const int slot = k - 1;
    grid.at(1, slot % 5 + 1, slot / 5 + 1).tagFlag = true;
  }
  ScriptedTerminal terminal;
  Console console(terminal);
  drawPage(console, grid, 1);
  const Screen& screen = console.screen();
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const int gridColumn = (column - 1) / 14 + 1;
      // The names here are 5 characters long, so only the first 5 of each 14 columns can carry the
      // tag colours. Screen columns from 71 on give a gridColumn of 6, which is outside the grid.
      const bool inName = row <= GridRows && gridColumn <= GridColumns && (column - 1) % 14 < 5;
      // inName must come first: it keeps grid.at() from being asked for a row or column the grid
      // does not have.
      const bool tagged = inName && grid.at(1, gridColumn, row).tagFlag;
      ASSERT_EQ(screen.at(row, column).attribute, tagged ? Tagged : Plain)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(console.colour(), Plain);
}

TEST(PrintVertical, WritesOneCharacterPerRowInColumn80) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.setColour(15, 5);
  printVertical(console, "abc", 5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(console.screen().at(5 + i, 80), (Cell{static_cast<std::uint8_t>("abc"[i]), Plain}));
  }
  EXPECT_EQ(console.screen().at(8, 80).character, ' ');
  EXPECT_EQ(console.screen().at(5, 79).character, ' ');
  // Three characters from row 5 end in row 7, and printing goes on at the start of row 8, not in
  // column 80.
  EXPECT_EQ(console.printPosition(), (Position{8, 1}));
  EXPECT_EQ(console.colour(), Plain);
}

}  // namespace
}  // namespace melvane::testing
