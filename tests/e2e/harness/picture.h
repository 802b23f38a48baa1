// SPDX-License-Identifier: MIT
// What the terminal shows at one moment, to compare with another.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "harness/screen_emulator.h"

namespace melvane::e2e {

struct Picture {
  std::vector<Cell> cells;
  bool cursorVisible = false;
  Position cursor;
  CursorShape shape = CursorShape::Block;

  static Picture of(const ScreenEmulator& screen);
};

// Every cell with its colours, and the cursor, the same.
::testing::AssertionResult samePicture(const Picture& expected, const Picture& actual);

// What the bytes show on a 25 x 80 screen that something else had filled completely: a
// redraw that leaves out a cell shows the filling there.
Picture shownOverOther(std::string_view bytes);

}  // namespace melvane::e2e
