// SPDX-License-Identifier: MIT
#include "support/virtual_terminal.h"

#include <array>

namespace melvane::testing {

namespace {

// The terminal colours of the sixteen palette numbers, as the terminal counts them.
constexpr std::array<int, 16> ForegroundCodes = {30, 34, 32, 36, 31, 35, 33, 37,
                                                 90, 94, 92, 96, 91, 95, 93, 97};
// Palette number 1 is blue, which the terminal counts as 4, so entry 1 is 44; red, number 4, is
// 41.
constexpr std::array<int, 8> BackgroundCodes = {40, 44, 42, 46, 41, 45, 43, 47};

}  // namespace

// Cells, colours and modes last from call to call, but an unfinished sequence or character does
// not, so each call must hold whole ones.
void VirtualTerminal::feed(std::string_view bytes, bool lineControls) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1b) {
      i = sequence(bytes, i);
    } else if (byte == '\r' && lineControls) {
      column = 1;
      ++i;
    } else if (byte == '\n' && lineControls) {
      // A newline keeps the column. On the last row it is only counted as a scroll, and the cells
      // stay where they are.
      if (row == size_.rows) {
        ++scrolled;
      } else {
        ++row;
      }
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      ADD_FAILURE() << "control byte " << int(byte) << " sent at " << i;
      ++i;
    } else {
      // The lead byte gives the length of the UTF-8 character: 0xE2 is below 0xF0, so three bytes
      // go into one cell.
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      write(std::string(bytes.substr(i, length)));
      i += length;
    }
  }
}

::testing::AssertionResult VirtualTerminal::shows(const Screen& screen, int rows,
                                                  GlyphSet glyphs) const {
  // at() checks no bounds, so the window must have at least this many rows and ScreenColumns
  // columns.
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= ScreenColumns; ++c) {
      const melvane::Cell model = screen.at(r, c);
      std::string glyph;
      appendGlyph(glyph, model.character, glyphs);
      const Cell& shown = at(r, c);
      // A cell not written since the start holds 39 on 49, codes in neither table, so it fails
      // even where the model has a blank.
      if (shown.glyph != glyph ||
          shown.foreground != ForegroundCodes[foregroundOf(model.attribute)] ||
          shown.background != BackgroundCodes[backgroundOf(model.attribute)] ||
          shown.blink != blinks(model.attribute)) {
        return ::testing::AssertionFailure()
               << "row " << r << " column " << c << " shows \"" << shown.glyph << "\" in "
               << shown.foreground << "/" << shown.background << " for byte "
               << int(model.character) << " attribute " << int(model.attribute);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void VirtualTerminal::write(std::string glyph) {
  ++writes;
  if (column > ScreenColumns || column > size_.columns || row > size_.rows || row < 1) {
    ADD_FAILURE() << "writes at row " << row << " column " << column;
    return;
  }
  // Wrap starts on, so ESC [ ? 7 l has to come before the first glyph. The glyph is stored all the
  // same.
  if (autowrap) ADD_FAILURE() << "writes with automatic wrap on";
  Cell& cell = cells_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(size_.columns) +
                      static_cast<std::size_t>(column - 1)];
  cell = {std::move(glyph), foreground_, background_, blink_};
  // In an 80-column window the cursor stays on column 80 and the next glyph overwrites it; in a
  // wider one it goes on to 81, where the next write fails.
  if (column < size_.columns) ++column;
}

// Takes the index of the ESC and returns that of the first byte after the sequence, where feed()
// goes on.
std::size_t VirtualTerminal::sequence(std::string_view bytes, std::size_t i) {
  if (i + 1 < bytes.size() && (bytes[i + 1] == '=' || bytes[i + 1] == '>')) {
    applicationKeypad = bytes[i + 1] == '=';
    return i + 2;
  }
  // Only the ESC is skipped, so feed() reads the byte after it as ordinary input.
  if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
    ADD_FAILURE() << "ESC without [ at " << i;
    return i + 1;
  }
  i += 2;
  bool question = false;
  if (i < bytes.size() && bytes[i] == '?') {
    question = true;
    ++i;
  }
  // For ESC [ 12;40H, the semicolon stores 12 and the end of the loop leaves 40 to be stored after
  // it. An empty number before a semicolon counts as 0.
  std::vector<int> parameters;
  std::string number;
  bool space = false;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == ';') {
      parameters.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else if (c == ' ') {
      space = true;
    } else {
      break;
    }
    ++i;
  }
  if (!number.empty()) parameters.push_back(std::stoi(number));
  if (i >= bytes.size()) {
    ADD_FAILURE() << "sequence cut short";
    return i;
  }
  const char final = bytes[i];
  // A zero counts as absent: ESC [ H and ESC [ 0;0H both go to row 1, column 1.
  const auto parameter = [&](std::size_t n, int absent) {
    return n < parameters.size() && parameters[n] != 0 ? parameters[n] : absent;
  };
  if (question && (final == 'h' || final == 'l') && parameters.size() == 1) {
    if (parameters[0] == 25) {
      cursorVisible = final == 'h';
    } else if (parameters[0] == 7) {
      autowrap = final == 'h';
    } else if (parameters[0] == 1) {
      applicationCursor = final == 'h';
    } else {
      ADD_FAILURE() << "private mode " << parameters[0];
    }
  } else if (space && final == 'q') {
    cursorShape = parameter(0, 0);
  } else if (final == 'H') {
    row = parameter(0, 1);
    column = parameter(1, 1);
    EXPECT_LE(row, size_.rows);
    EXPECT_LE(column, ScreenColumns);
  } else if (final == 'C') {
    column += parameter(0, 1);
    EXPECT_LE(column, ScreenColumns);
  } else if (final == 'D') {
    column -= parameter(0, 1);
    EXPECT_GE(column, 1);
  } else if (final == 'J' && parameter(0, 0) == 2) {
    // Clearing paints with the colours in force and leaves the cursor where it is.
    for (Cell& cell : cells_) cell = {" ", foreground_, background_, false};
  } else if (final == 'm') {
    // ESC [ m means ESC [ 0 m. Codes apply in order, so 0;31 resets and then sets red, while 31;0
    // ends in the defaults.
    if (parameters.empty()) parameters.push_back(0);
    for (const int code : parameters) colour(code);
  } else {
    ADD_FAILURE() << "unexpected sequence ending in " << final;
  }
  return i + 1;
}

void VirtualTerminal::colour(int code) {
  if (code == 0) {
    foreground_ = 39;
    background_ = 49;
    blink_ = false;
  } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
    foreground_ = code;
  } else if (code >= 40 && code <= 47) {
    background_ = code;
  } else if (code == 5 || code == 25) {
    blink_ = code == 5;
  } else {
    ADD_FAILURE() << "colour code " << code;
  }
}

}  // namespace melvane::testing
