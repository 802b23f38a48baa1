// SPDX-License-Identifier: MIT
#include "browser/page_view.h"

namespace melvane {

void setColours(Console& console, ColourPair colours, std::source_location where) {
  console.setColour(colours.foreground, colours.background, where);
}

void paintCell(Console& console, const GridCell& cell, int row, int screenColumn,
               ColourPair colours, std::source_location where) {
  setColours(console, colours, where);
  console.locate(row, screenColumn, where);
  console.printText(cell.name, Separator::EndLine);
}

void drawPage(Console& console, const PageGrid& grid, int page) {
  setColours(console, UntaggedColours);
  console.clearScreen();
  for (int row = 1; row <= GridRows; ++row) {
    for (int column = 1; column <= GridColumns; ++column) {
      const GridCell& cell = grid.at(page, column, row);
      paintCell(console, cell, row, screenColumnOf(column), tagColours(cell));
    }
  }
  printVertical(console, Title, 1);
}

void printVertical(Console& console, std::string_view text, int startRow) {
  setColours(console, UntaggedColours);
  for (std::size_t i = 0; i < text.size(); ++i) {
    console.locate(startRow + static_cast<int>(i), ScreenColumns);
    console.printText(text.substr(i, 1), Separator::EndLine);
  }
}

}  // namespace melvane
