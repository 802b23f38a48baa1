// SPDX-License-Identifier: MIT
// Screens to render in tests and benchmarks.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace melvane::testing {

inline void putText(Screen& screen, int row, int column, std::string_view text,
                    std::uint8_t attribute) {
  for (const char c : text) screen.at(row, column++) = {static_cast<std::uint8_t>(c), attribute};
}

// A screen like the browser's: a title, names in columns, tagged names and the cursor cell.
inline Screen browserLikeScreen() {
  Screen screen;
  screen.fill(attributeOf(7, 0));
  putText(screen, 1, 1, "Melvane - playlist builder  page 1 of 3", attributeOf(7, 0));
  for (int row = 3; row <= 22; ++row) {
    for (int cell = 0; cell < 5; ++cell) {
      const int kind = (row * 5 + cell) % 7;
      const std::uint8_t attribute = kind == 0  ? attributeOf(7, 1)
                                     : kind < 3 ? attributeOf(15, 5)
                                                : attributeOf(7, 0);
      putText(screen, row, 1 + cell * 16,
              std::string("SONG").append(std::to_string(row * 10 + cell)).append(".ROL"),
              attribute);
    }
  }
  putText(screen, 24, 1, "F1 Help  Space Tag  Enter Write  Esc Quit", attributeOf(14, 0));
  return screen;
}

}  // namespace melvane::testing
