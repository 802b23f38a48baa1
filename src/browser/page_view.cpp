// SPDX-License-Identifier: MIT
#include "browser/page_view.h"

namespace melvane {

// Draws a page of the grid and the two rows below it through the console's single print position
// and colour. Painting cells and the title changes both, so callers must set them again before
// printing elsewhere. The rows below the grid instead save and restore the position and pass their
// attribute with each character, so they can be rewritten between other output without disturbing
// it.
void setColours(Console& console, ColourPair colours, std::source_location where) {
  console.setColour(colours.foreground, colours.background, where);
}

void paintCell(Console& console, const GridCell& cell, int row, int screenColumn,
               ColourPair colours, std::source_location where) {
  setColours(console, colours, where);
  console.locate(row, screenColumn, where);
  console.printText(cell.name, Separator::EndLine);
}

namespace {

void writeRow(Console& console, int row, std::size_t columns, std::string_view text) {
  const Position at = console.printPosition();
  constexpr std::uint8_t attribute =
      attributeOf(UntaggedColours.foreground, UntaggedColours.background);
  // Cell by cell at the row's start: no line end, no wrap, and the colour in force untouched
  // (the help screen shows in it).
  console.setPrintPosition({row, 1});
  for (std::size_t column = 0; column < columns; ++column) {
    // Blanks wipe what a longer text left: on 79 columns a 10-character text is followed by 69 of
    // them.
    console.writeCharacter(column < text.size() ? text[column] : ' ', attribute);
  }
  console.setPrintPosition(at);
}

}  // namespace

void writeStatusRow(Console& console, std::string_view text) {
  writeRow(console, StatusRow, StatusColumns, text);
}

void writeLackingRow(Console& console, std::string_view text) {
  writeRow(console, LackingRow, ScreenColumns, text);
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
  // Each cell leaves its own colours in force, so the title comes last: printVertical sets
  // UntaggedColours, which drawPage promises to end in.
  printVertical(console, Title, 1);
}

void printVertical(Console& console, std::string_view text, int startRow) {
  setColours(console, UntaggedColours);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // One character to a row in the last column: the 16 characters of Title from row 1 reach row
    // 16.
    console.locate(startRow + static_cast<int>(i), ScreenColumns);
    console.printText(text.substr(i, 1), Separator::EndLine);
  }
}

}  // namespace melvane
