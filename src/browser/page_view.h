// SPDX-License-Identifier: MIT
// One page of the grid on a cleared screen, with the title down the right-hand column, and the
// colours its cells show in.
#pragma once

#include <source_location>
#include <string_view>

#include "catalogue/page_grid.h"
#include "console/console.h"

namespace melvane {

inline constexpr std::string_view Title = "Melvane   HELP:?";

inline constexpr ColourPair UntaggedColours = PlainColours;  // also the screen's
inline constexpr ColourPair TaggedColours{15, 5};            // bright white on magenta
inline constexpr ColourPair CursorColours{7, 1};             // light grey on blue, tagged or not

constexpr ColourPair tagColours(const GridCell& cell) noexcept {
  return cell.tagFlag ? TaggedColours : UntaggedColours;
}

// The screen column where a grid column's names start.
constexpr int screenColumnOf(int column) noexcept {
  return (column - 1) * ZoneWidth + 1;
}

void setColours(Console& console, ColourPair colours,
                std::source_location where = std::source_location::current());
// Writes a cell's name at a row and screen column in the given colours, which stay in force.
void paintCell(Console& console, const GridCell& cell, int row, int screenColumn,
               ColourPair colours, std::source_location where = std::source_location::current());

// Row 24, below the grid, where the song preview says how it stands. The last column stays free,
// so that the text never reaches the edge.
inline constexpr int StatusRow = 24;
inline constexpr int StatusColumns = ScreenColumns - 1;

// Writes the text on row 24 in UntaggedColours, blanks after it up to StatusColumns (a longer
// text is cut), and leaves the print position and the colour in force as they were: nothing
// else on the screen moves or changes colour, and the screen never scrolls.
void writeStatusRow(Console& console, std::string_view text);

// Row 25, where the preview names the instruments the song's bank lacks: written as row 24 is,
// over all 80 columns (the renderer never wraps, so the last cell scrolls nothing).
inline constexpr int LackingRow = 25;
void writeLackingRow(Console& console, std::string_view text);

// Leaves UntaggedColours in force.
void drawPage(Console& console, const PageGrid& grid, int page);
void printVertical(Console& console, std::string_view text, int startRow);

}  // namespace melvane
