// SPDX-License-Identifier: MIT
#include "browser/page_view.h"

namespace melvane {

void drawPage(Console& console, const PageGrid& grid, int page) {
  console.setColour(7, 0);
  console.clearScreen();
  for (int row = 1; row <= GridRows; ++row) {
    for (int column = 1; column <= GridColumns; ++column) {
      const GridCell& cell = grid.at(page, column, row);
      if (cell.tagFlag == 0) {
        console.setColour(7, 0);
      } else {
        console.setColour(15, 5);
      }
      console.locate(row, (column - 1) * ZoneWidth + 1);
      console.printText(cell.name, Separator::EndLine);
    }
  }
  printVertical(console, Title, 1);
}

void printVertical(Console& console, std::string_view text, int startRow) {
  console.setColour(7, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    console.locate(startRow + static_cast<int>(i), ScreenColumns);
    console.printText(text.substr(i, 1), Separator::EndLine);
  }
}

}  // namespace melvane
