// SPDX-License-Identifier: MIT
// The 25 x 80 text screen as the program sees it: a cell holds a code page 437 byte and a colour
// attribute (background * 16 + foreground, plus 128 for blinking).
#pragma once

#include <array>
#include <cstdint>

namespace melvane {

inline constexpr int ScreenRows = 25;
inline constexpr int ScreenColumns = 80;
inline constexpr int ScrollRows = 24;  // rows 1 to 24 scroll; row 25 never does

// A foreground colour 0 to 31 (16 and up blink) and a background colour 0 to 15 (8 and up show
// as 0 to 7), as the program sets them.
struct ColourPair {
  int foreground = 0;
  int background = 0;
};

// Light grey on black: the colours in force when the program starts, of a blank screen and of
// the fatal report.
inline constexpr ColourPair PlainColours{7, 0};

constexpr std::uint8_t attributeOf(int foreground, int background) noexcept {
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background & 7) << 4) | (foreground & 15));
}
constexpr std::uint8_t attributeOf(ColourPair colours) noexcept {
  return attributeOf(colours.foreground, colours.background);
}

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = attributeOf(PlainColours);
  friend bool operator==(Cell, Cell) = default;
};

struct Position {
  int row = 1;
  int column = 1;  // 1 to 81: 81 means just past the right edge
  friend bool operator==(Position, Position) = default;
};

constexpr int foregroundOf(std::uint8_t attribute) noexcept {
  return attribute & 15;
}
constexpr int backgroundOf(std::uint8_t attribute) noexcept {
  return (attribute >> 4) & 7;
}
constexpr bool blinks(std::uint8_t attribute) noexcept {
  return (attribute & 0x80) != 0;
}

class Screen {
 public:
  // Rows and columns count from 1.
  Cell& at(int row, int column) noexcept { return cells_[index(row, column)]; }
  const Cell& at(int row, int column) const noexcept { return cells_[index(row, column)]; }

  void fill(std::uint8_t attribute) noexcept;
  // Rows 2 to 24 move up to 1 to 23; row 24 becomes blanks of the attribute; row 25 stays.
  void scrollUp(std::uint8_t attribute) noexcept;

  friend bool operator==(const Screen&, const Screen&) = default;

 private:
  static constexpr std::size_t index(int row, int column) noexcept {
    return static_cast<std::size_t>(row - 1) * ScreenColumns + static_cast<std::size_t>(column - 1);
  }
  std::array<Cell, static_cast<std::size_t>(ScreenRows* ScreenColumns)> cells_{};
};

}  // namespace melvane
