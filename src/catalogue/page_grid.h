// SPDX-License-Identifier: MIT
// The song names laid out on pages of 5 columns by 23 rows, each cell with its tag flag.
#pragma once

#include <array>
#include <string>

namespace melvane {

inline constexpr int PageCount = 10;
inline constexpr int GridColumns = 5;
inline constexpr int GridRows = 23;
inline constexpr int PageCapacity = GridColumns * GridRows;  // 115

struct GridCell {
  std::string name;  // the SongName, or empty for a cell without a song
  bool tagFlag = false;
};

struct PageGrid {
  // page 1 to 10, column 1 to 5, row 1 to 23; index 0 of each exists and is never used
  GridCell& at(int page, int column, int row) noexcept { return cells[index(page, column, row)]; }
  const GridCell& at(int page, int column, int row) const noexcept {
    return cells[index(page, column, row)];
  }

  int lastPage = 0;  // INT(SongCount / 115) + 1
  int lastRows = 0;  // INT((SongCount MOD 115) / 5)

  static constexpr std::size_t index(int page, int column, int row) noexcept {
    const auto p = static_cast<std::size_t>(page);
    const auto c = static_cast<std::size_t>(column);
    return (p * (GridColumns + 1) + c) * (GridRows + 1) + static_cast<std::size_t>(row);
  }
  std::array<GridCell,
             static_cast<std::size_t>((PageCount + 1) * (GridColumns + 1) * (GridRows + 1))>
      cells{};
};

}  // namespace melvane
