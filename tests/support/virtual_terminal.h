// SPDX-License-Identifier: MIT
// A terminal interpreter for tests: it plays the renderer's bytes the way a terminal with
// automatic wrap off does, and fails the test on anything the renderer must never send: a
// newline, a write past column 80 or past the window, a sequence outside the small set it uses.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "terminal/cp437.h"
#include "terminal/renderer.h"

namespace melvane::testing {

class VirtualTerminal {
 public:
  struct Cell {
    std::string glyph = " ";
    int foreground = 39;
    int background = 49;
    bool blink = false;
  };

  explicit VirtualTerminal(TerminalSize size)
      : size_(size), cells_(static_cast<std::size_t>(size.rows * size.columns)) {}

  // Line controls are allowed only once the terminal is handed back.
  void feed(std::string_view bytes, bool lineControls = false);

  const Cell& at(int r, int c) const {
    return cells_[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(size_.columns) +
                  static_cast<std::size_t>(c - 1)];
  }

  // Whether the window shows the first rows of the screen, glyphs and colours.
  ::testing::AssertionResult shows(const Screen& screen, int rows,
                                   GlyphSet glyphs = GlyphSet::Utf8) const;

  int row = 1;
  int column = 1;
  bool cursorVisible = true;
  int cursorShape = 0;
  bool autowrap = true;
  // Application cursor keys (ESC [ ? 1 h) and keypad (ESC =): keypad transmit mode.
  bool applicationCursor = false;
  bool applicationKeypad = false;
  int scrolled = 0;
  int writes = 0;

 private:
  void write(std::string glyph);
  std::size_t sequence(std::string_view bytes, std::size_t i);
  void colour(int code);

  TerminalSize size_;
  std::vector<Cell> cells_;
  int foreground_ = 39;
  int background_ = 49;
  bool blink_ = false;
};

}  // namespace melvane::testing
