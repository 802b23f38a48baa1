// SPDX-License-Identifier: MIT
// Reading the screen model back as text, for tests.
#pragma once

#include <string>

#include "console/console.h"

namespace melvane::testing {

// The characters of one row, trailing blanks removed.
inline std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= ScreenColumns; ++column) {
    text += static_cast<char>(screen.at(row, column).character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Writes "ROW1" to "ROW25" at the start of each row, to watch what scrolls.
inline void fillRows(Console& console) {
  for (int row = 1; row <= ScreenRows; ++row) {
    console.locate(row, 1);
    console.printText("ROW" + std::to_string(row), Separator::Adjacent);
  }
}

}  // namespace melvane::testing
