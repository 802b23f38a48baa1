// SPDX-License-Identifier: MIT
#include "browser/browse.h"

#include <optional>
#include <string>

#include "browser/help_screens.h"
#include "browser/page_view.h"

namespace melvane {

namespace {

struct CellPosition {
  int column = 1;
  int row = 1;
};

constexpr char EnterKey = static_cast<char>(keycode::Enter);
constexpr char EscKey = static_cast<char>(keycode::Esc);
constexpr char HelpKey = '?';
constexpr char SuspendKey = static_cast<char>(keycode::CtrlZ);
constexpr char SpaceKey = static_cast<char>(keycode::Space);
constexpr char RightKey = static_cast<char>(scancode::Right);
constexpr char LeftKey = static_cast<char>(scancode::Left);
constexpr char DownKey = static_cast<char>(scancode::Down);
constexpr char UpKey = static_cast<char>(scancode::Up);
constexpr char HomeKey = static_cast<char>(scancode::Home);
constexpr char EndKey = static_cast<char>(scancode::End);

constexpr int screenColumnOf(int column) noexcept {
  return (column - 1) * ZoneWidth + 1;
}

// The last name of a page in reading order, if the page holds any.
std::optional<CellPosition> lastNameOn(const PageGrid& grid, int page) {
  for (int row = GridRows; row >= 1; --row) {
    for (int column = GridColumns; column >= 1; --column) {
      if (!grid.at(page, column, row).name.empty()) return CellPosition{column, row};
    }
  }
  return std::nullopt;
}

// One key of the browser; the cursor is repainted, moved, the page turned as the key asks.
void handleKey(Console& console, PageGrid& grid, Cursor& cursor, char key) {
  GridCell& current = grid.at(cursor.page, cursor.column, cursor.row);
  if (current.tagFlag == 0) {
    console.setColour(7, 0);
  } else {
    console.setColour(15, 5);
  }
  console.locate(cursor.row, cursor.screenColumn);
  console.printText(current.name, Separator::EndLine);

  const CellPosition previous{cursor.column, cursor.row};

  // Help shows in the colours the cell was just repainted in.
  if (key == HelpKey) showHelp(console, grid, cursor.page);
  if (key == SpaceKey) {
    current.tagFlag = current.tagFlag == 0 ? 1 : 0;
    ++cursor.column;
  }
  if (key == RightKey) ++cursor.column;
  if (key == LeftKey) --cursor.column;
  if (key == DownKey) ++cursor.row;
  if (key == UpKey) --cursor.row;
  if (key == HomeKey) cursor.row = 1;
  if (key == EndKey) cursor.row = cursor.page != grid.lastPage ? GridRows : grid.lastRows + 1;

  if (cursor.column > GridColumns) {
    cursor.column = 1;
    ++cursor.row;
  }
  if (cursor.column < 1) {
    cursor.column = GridColumns;
    --cursor.row;
  }
  if (cursor.row < 1) {
    if (cursor.page > 1) {
      cursor.row = GridRows;
      --cursor.page;
      drawPage(console, grid, cursor.page);
    } else {
      cursor.row = 1;
    }
  }
  bool turnedDown = false;
  if (cursor.row > GridRows) {
    if (cursor.page < PageCount) {
      ++cursor.page;
      drawPage(console, grid, cursor.page);
      cursor.row = 1;
      turnedDown = true;
    } else {
      // There is no page after the last one.
      cursor.column = previous.column;
      cursor.row = previous.row;
    }
  }
  if (grid.at(cursor.page, cursor.column, cursor.row).name.empty()) {
    CellPosition to = previous;
    if (turnedDown) {
      // A page turned downwards ends on its last name, or is refused when it holds none.
      if (const auto last = lastNameOn(grid, cursor.page)) {
        to = *last;
      } else {
        --cursor.page;
        drawPage(console, grid, cursor.page);
      }
    }
    cursor.column = to.column;
    cursor.row = to.row;
  }

  const GridCell& left = grid.at(cursor.page, previous.column, previous.row);
  if (left.tagFlag == 1) {
    console.setColour(15, 5);
  } else {
    console.setColour(7, 0);
  }
  console.locate(previous.row, cursor.screenColumn);
  console.printText(left.name, Separator::EndLine);

  console.setColour(7, 1);
  cursor.screenColumn = screenColumnOf(cursor.column);
  console.locate(cursor.row, cursor.screenColumn);
  console.printText(grid.at(cursor.page, cursor.column, cursor.row).name, Separator::EndLine);
}

}  // namespace

void browse(Console& console, PageGrid& grid) {
  console.clearScreen();
  Cursor cursor;
  // Matches no key, so that the first pass only paints the cursor.
  std::string keyText = "1";
  drawPage(console, grid, cursor.page);
  for (;;) {
    if (keyText.size() == 1 && keyText[0] == EnterKey) {
      console.setColour(7, 0);
      console.clearScreen();
      return;
    }
    if (keyText.size() == 1 && keyText[0] == EscKey) {
      console.setColour(7, 0);
      console.clearScreen();
      console.endProgram();
    }
    // An extended key counts by its scan code alone, so Right and a typed "M" are the same key.
    if (!keyText.empty()) handleKey(console, grid, cursor, keyText.back());
    keyText = console.pollKey();
    if (keyText.size() == 1 && keyText[0] == SuspendKey) {
      console.suspend();  // raw mode keeps Ctrl+Z from the terminal's own suspend
      keyText.clear();
    }
  }
}

}  // namespace melvane
