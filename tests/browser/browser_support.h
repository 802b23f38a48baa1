// SPDX-License-Identifier: MIT
// Grids of numbered songs and readers of the screen model for the browser tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "browser/page_view.h"
#include "catalogue/page_grid.h"
#include "console/console.h"
#include "support/scripted_terminal.h"
#include "support/song_names.h"

namespace melvane::testing {

using Keys = std::vector<Key>;

// The movement keys are extended keys, while Space, Enter, Esc and ? are characters. The two kinds
// are not interchangeable: the key table expects an extended key with the code of Enter to do
// nothing.
inline constexpr Key Right = extendedKey(scancode::Right);
inline constexpr Key Left = extendedKey(scancode::Left);
inline constexpr Key Down = extendedKey(scancode::Down);
inline constexpr Key Up = extendedKey(scancode::Up);
inline constexpr Key Home = extendedKey(scancode::Home);
inline constexpr Key End = extendedKey(scancode::End);
inline constexpr Key Space = characterKey(keycode::Space);
inline constexpr Key Enter = characterKey(keycode::Enter);
inline constexpr Key Esc = characterKey(keycode::Esc);
inline constexpr Key Help = characterKey('?');

// Highlight has to match the setColour(7, 1) in pageWithCursor, since tests find the cursor by
// this attribute.
inline constexpr std::uint8_t Plain = attributeOf(7, 0);
inline constexpr std::uint8_t Tagged = attributeOf(15, 5);
inline constexpr std::uint8_t Highlight = attributeOf(7, 1);

// Songs S0001 to S<count> laid out in page, row, column order, with LastPage and LastRows.
inline PageGrid gridOf(int count) {
  PageGrid grid;
  for (int k = 1; k <= count; ++k) {
    const int slot = (k - 1) % PageCapacity;
    grid.at((k - 1) / PageCapacity + 1, slot % GridColumns + 1, slot / GridColumns + 1).name =
        songName(k);
  }
  // A count that fills its last page exactly yields the page after it with no rows: 115 gives
  // lastPage 2 and lastRows 0. Tests of full pages depend on this form.
  grid.lastPage = count / PageCapacity + 1;
  // Counts full rows only. For 203 songs, 203 % 115 is 88 and 88 / 5 is 17; the three names in row
  // 18 are not counted.
  grid.lastRows = count % PageCapacity / GridColumns;
  return grid;
}

inline Keys times(int n, Key key) {
  return Keys(static_cast<std::size_t>(n), key);
}
// Takes a by value and extends that copy, so the operands stay unchanged and scripts can be
// chained. Keys is only an alias of std::vector, so code outside this namespace does not find the
// operator by argument lookup.
inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Keys typed(std::string_view characters) {
  Keys keys;
  // The cast goes through an unsigned byte so that characters above 127 do not turn negative.
  for (const char c : characters) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  return keys;
}

inline std::string rowText(const Screen& screen, int row) {
  std::string text;
  // Screen column c ends up at offset c - 1 of the result.
  for (int column = 1; column <= ScreenColumns; ++column) {
    text += static_cast<char>(screen.at(row, column).character);
  }
  return text;
}

// The order is page, column, row, whereas Screen::at and Console::locate take the row first; take
// care when passing values between them.
struct GridPlace {
  int page = 1;
  int column = 1;
  int row = 1;
  friend bool operator==(const GridPlace&, const GridPlace&) = default;
};

// The screen a page shows with the cursor's highlight on one of its cells.
inline Screen pageWithCursor(const PageGrid& grid, const GridPlace& cursor) {
  // Uses a terminal and console of its own, so building the expected screen leaves the console
  // under test alone.
  ScriptedTerminal terminal;
  Console console(terminal);
  // The page goes first and the highlighted name is printed over it; in the other order the page
  // would cover the highlight.
  drawPage(console, grid, cursor.page);
  console.setColour(7, 1);
  // Each grid column is one zone of 14 wide, so column 1 starts at screen column 1 and column 5 at
  // 57.
  console.locate(cursor.row, (cursor.column - 1) * ZoneWidth + 1);
  console.printText(grid.at(cursor.page, cursor.column, cursor.row).name, Separator::EndLine);
  return console.screen();
}

// "" when the screens agree, else the first cell that differs.
inline std::string firstDifference(const Screen& actual, const Screen& expected) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell a = actual.at(row, column);
      const Cell e = expected.at(row, column);
      if (a != e) {
        // snprintf cuts the message to the buffer if need be and always terminates it.
        char text[120];
        std::snprintf(text, sizeof text, "row %d column %d: '%c' attribute %d, expected '%c' %d",
                      row, column, a.character, a.attribute, e.character, e.attribute);
        return text;
      }
    }
  }
  return "";
}

}  // namespace melvane::testing
