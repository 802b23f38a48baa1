// SPDX-License-Identifier: MIT
#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace melvane {

namespace {

// The notice's words; the size stays on one line. At 12 columns they take 6 rows.
constexpr std::string_view NoticeWords[] = {"Please", "make",  "the",      "terminal",
                                            "at",     "least", "80 x 24.", "Ctrl+C",
                                            "ends",   "the",   "program."};
constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";
constexpr std::string_view UnderlineCursor = "\x1b[3 q";  // blinking, as the PC's cursor
constexpr std::string_view BlockCursor = "\x1b[1 q";
constexpr std::string_view ResetColour = "\x1b[0m";
constexpr std::string_view ClearWindow = "\x1b[0m\x1b[2J";

// The PC palette counts blue, green, cyan, red; the terminal's colours red, green, yellow,
// blue. Palette number to terminal colour number:
constexpr std::array<int, 8> TerminalColour = {0, 4, 2, 6, 1, 5, 3, 7};

int foregroundCode(int palette) noexcept {
  return palette < 8 ? 30 + TerminalColour[static_cast<std::size_t>(palette)]
                     : 90 + TerminalColour[static_cast<std::size_t>(palette - 8)];
}

int backgroundCode(int palette) noexcept {
  return 40 + TerminalColour[static_cast<std::size_t>(palette)];
}

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

int digitCount(int value) noexcept {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

void appendCursorPosition(std::string& out, Position at) {
  out += "\x1b[";
  if (at.row != 1 || at.column != 1) appendNumber(out, at.row);
  if (at.column != 1) {
    out += ';';
    appendNumber(out, at.column);
  }
  out += 'H';
}

void appendCursorMove(std::string& out, int count, char direction) {
  out += "\x1b[";
  if (count != 1) appendNumber(out, count);
  out += direction;
}

// The notice's words in lines no wider than the terminal; a word too long is cut.
template <typename Line>
void wrapWords(int width, Line line) {
  const auto limit = static_cast<std::size_t>(width);
  std::string current;
  for (std::string_view word : NoticeWords) {
    if (!current.empty() && current.size() + 1 + word.size() > limit) {
      line(current);
      current.clear();
    }
    while (word.size() > limit) {
      if (!current.empty()) line(current);
      current.clear();
      line(std::string(word.substr(0, limit)));
      word.remove_prefix(limit);
    }
    if (!current.empty()) current += ' ';
    current += word;
  }
  if (!current.empty()) line(current);
}

}  // namespace

void Renderer::render(const Screen& screen, const VisibleCursor& cursor, TerminalSize size,
                      std::string& out) {
  if (size.rows < MinimumSize.rows || size.columns < MinimumSize.columns) {
    if (!notice_ || size_ != size) drawNotice(size, out);
    return;
  }
  const int rows = std::min(size.rows, ScreenRows);
  const bool full = !drawn(size);
  if (full) {
    hideCursor(out);
    out += ClearWindow;
    colour_.reset();
    at_.reset();
    notice_ = false;
    size_ = size;
  }
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell cell = screen.at(row, column);
      if (!full && sent_ && sent_->at(row, column) == cell) continue;
      hideCursor(out);
      moveTo({row, column}, &screen, out);
      writeCell({row, column}, cell, out);
    }
  }
  sent_ = screen;
  placeCursor(cursor, rows, out);
}

void Renderer::invalidate() noexcept {
  sent_.reset();
  size_.reset();
  notice_ = false;
  colour_.reset();
  at_.reset();
  cursorVisible_ = true;  // not known: the next frame hides it to be sure
  shape_ = CursorShape::Hidden;
}

void Renderer::handBack(const Screen& screen, Position printPosition, TerminalSize size,
                        std::string& out) {
  render(screen, VisibleCursor{}, size, out);
  out += ResetColour;
  if (notice_) {
    appendCursorPosition(out, {std::clamp(noticeRows_ + 1, 1, std::max(size.rows, 1)), 1});
  } else {
    const int row = std::clamp(printPosition.row, 1, size.rows);
    if (printPosition.column <= ScreenColumns) {
      appendCursorPosition(out, {row, std::max(printPosition.column, 1)});
    } else if (row < size.rows) {
      // Past the right edge: the shell goes on at the start of the next row.
      appendCursorPosition(out, {row + 1, 1});
    } else {
      // The last row of the window: a line feed of the terminal's own makes the next one.
      appendCursorPosition(out, {row, 1});
      out += "\r\n";
    }
  }
  out += restoreSequence();
  invalidate();
  cursorVisible_ = true;
}

bool Renderer::drawn(TerminalSize size) const noexcept {
  return sent_.has_value() && !notice_ && size_ == size;
}

void Renderer::drawNotice(TerminalSize size, std::string& out) {
  hideCursor(out);
  out += ClearWindow;
  noticeRows_ = 0;
  if (size.columns > 0) {
    wrapWords(size.columns, [&](const std::string& line) {
      if (noticeRows_ >= size.rows) return;
      ++noticeRows_;
      appendCursorPosition(out, {noticeRows_, 1});
      out += line;
    });
  }
  sent_.reset();
  size_ = size;
  notice_ = true;
  colour_.reset();
  at_.reset();
}

void Renderer::hideCursor(std::string& out) {
  if (!cursorVisible_) return;
  out += HideCursor;
  cursorVisible_ = false;
}

void Renderer::placeCursor(const VisibleCursor& cursor, int rows, std::string& out) {
  if (cursor.shape == CursorShape::Hidden || cursor.at.row < 1 || cursor.at.row > rows) {
    hideCursor(out);
    return;
  }
  // Column 81, past the right edge, shows in column 80.
  moveTo({cursor.at.row, std::clamp(cursor.at.column, 1, ScreenColumns)}, nullptr, out);
  if (shape_ != cursor.shape) {
    out += cursor.shape == CursorShape::Underline ? UnderlineCursor : BlockCursor;
    shape_ = cursor.shape;
    shapeSet_ = true;
  }
  if (!cursorVisible_) {
    out += ShowCursor;
    cursorVisible_ = true;
  }
}

void Renderer::moveTo(Position to, const Screen* screen, std::string& out) {
  if (at_ == to) return;
  if (at_ && at_->row == to.row) {
    const int gap = to.column - at_->column;
    if (gap < 0) {
      appendCursorMove(out, -gap, 'D');
    } else {
      const auto forward = static_cast<std::size_t>(gap == 1 ? 3 : 3 + digitCount(gap));
      // Writing a few unchanged cells again costs less than a move, when they are in the
      // colour already set.
      std::string again;
      bool rewrite = screen != nullptr && colour_.has_value();
      for (int column = at_->column; rewrite && column < to.column; ++column) {
        const Cell cell = screen->at(to.row, column);
        rewrite = cell.attribute == *colour_;
        if (rewrite) appendGlyph(again, cell.character, glyphs_);
        rewrite = rewrite && again.size() <= forward;
      }
      if (rewrite) {
        out += again;
      } else {
        appendCursorMove(out, gap, 'C');
      }
    }
  } else {
    appendCursorPosition(out, to);
  }
  at_ = to;
}

void Renderer::setAttribute(std::uint8_t attribute, std::string& out) {
  if (colour_ == attribute) return;
  std::string parameters;
  const auto add = [&parameters](int code) {
    if (!parameters.empty()) parameters += ';';
    appendNumber(parameters, code);
  };
  const int foreground = foregroundOf(attribute);
  const int background = backgroundOf(attribute);
  if (!colour_) {
    add(0);
    add(foregroundCode(foreground));
    add(backgroundCode(background));
    if (blinks(attribute)) add(5);
  } else {
    if (foregroundOf(*colour_) != foreground) add(foregroundCode(foreground));
    if (backgroundOf(*colour_) != background) add(backgroundCode(background));
    if (blinks(*colour_) != blinks(attribute)) add(blinks(attribute) ? 5 : 25);
  }
  if (!parameters.empty()) {
    out += "\x1b[";
    out += parameters;
    out += 'm';
  }
  colour_ = attribute;
}

void Renderer::writeCell(Position at, Cell cell, std::string& out) {
  setAttribute(cell.attribute, out);
  appendGlyph(out, cell.character, glyphs_);
  // After column 80 the terminal's cursor is in column 81 of a wider window, or stays in
  // column 80 with automatic wrap off: not worth knowing which.
  if (at.column < ScreenColumns) {
    at_ = Position{at.row, at.column + 1};
  } else {
    at_.reset();
  }
}

}  // namespace melvane
