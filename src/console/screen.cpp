// SPDX-License-Identifier: MIT
#include "console/screen.h"

#include <algorithm>

namespace melvane {

void Screen::fill(std::uint8_t attribute) noexcept {
  cells_.fill(Cell{' ', attribute});
}

void Screen::scrollUp(std::uint8_t attribute) noexcept {
  const auto rowStart = [this](int row) { return cells_.begin() + index(row, 1); };
  // The target begins before the source, so a forward copy of the overlapping rows is sound. The
  // end is the start of row 25, which stays untouched.
  std::copy(rowStart(2), rowStart(ScrollRows + 1), rowStart(1));
  std::fill(rowStart(ScrollRows), rowStart(ScrollRows + 1), Cell{' ', attribute});
}

}  // namespace melvane
