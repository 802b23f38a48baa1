// SPDX-License-Identifier: MIT
#include "console/line_input.h"

#include <algorithm>
#include <vector>

#include "console/input_item.h"
#include "console/program_end.h"
#include "text/messages.h"

namespace melvane {

namespace {

// Keys already queued are taken without waiting and drawn together, this many at most.
constexpr int BatchSize = 16;
constexpr std::size_t TabWidth = 8;

namespace ctrl {
inline constexpr std::uint8_t B = 2;
inline constexpr std::uint8_t E = 5;
inline constexpr std::uint8_t F = 6;
inline constexpr std::uint8_t J = 10;
inline constexpr std::uint8_t K = 11;
inline constexpr std::uint8_t N = 14;
inline constexpr std::uint8_t R = 18;
inline constexpr std::uint8_t U = 21;
inline constexpr std::uint8_t MoveRight = 28;
inline constexpr std::uint8_t MoveLeft = 29;
}  // namespace ctrl

// Characters that are typed into the line; the other control codes edit it or are refused.
constexpr bool isTyped(std::uint8_t code) noexcept {
  return code >= keycode::Space || code == 1 || code == 4 || (code >= 15 && code <= 17) ||
         code == 19 || (code >= 22 && code <= 26);
}

constexpr bool isFunctionKey(std::uint8_t scan) noexcept {
  return (scan >= scancode::F1 && scan <= scancode::F10) || scan == scancode::F11 ||
         scan == scancode::F12;
}

constexpr bool isWordCharacter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One line being typed: its text, the edit position, the insert mode, and the screen rows it
// occupies. The echo goes through the console's character writing, so the line wraps and
// scrolls like any output; rows_ follows each part of the line when the screen scrolls.
class LineEditor {
 public:
  explicit LineEditor(Console& console)
      : console_(console),
        startOffset_(static_cast<std::size_t>(console.printPosition().column - 1)),
        rows_{console.printPosition().row} {}

  // Edits until Enter and returns the line, with the print position on the row below it.
  std::string edit() {
    for (;;) {
      showCursor();
      Key key = console_.readKey();
      for (int taken = 1;; ++taken) {
        if (handle(key)) return finish();
        if (taken == BatchSize) {
          showCursor();
          console_.flush();
          break;
        }
        const auto next = console_.terminal().takeKey();
        if (!next) break;
        key = *next;
      }
    }
  }

 private:
  // True for Enter.
  bool handle(Key key) {
    if (key.code == 0) {
      handleExtended(key.scan);
      return false;
    }
    switch (key.code) {
      case keycode::Enter:
        return true;
      case keycode::CtrlC:
        writeBreak();
      case keycode::Backspace:
        backspace();
        break;
      case keycode::Tab:
        tab();
        break;
      case ctrl::J:
        break;
      case ctrl::B:
        moveTo(previousWord());
        break;
      case ctrl::F:
        moveTo(nextWord());
        break;
      case ctrl::E:
        eraseToEnd();
        break;
      case ctrl::K:
        moveTo(0);
        break;
      case ctrl::N:
        moveTo(line_.size());
        break;
      case ctrl::R:
        insert_ = !insert_;
        break;
      case ctrl::U:
      case keycode::Esc:
        eraseLine();
        break;
      case ctrl::MoveRight:
        moveRight();
        break;
      case ctrl::MoveLeft:
        moveLeft();
        break;
      default:
        if (isTyped(key.code)) {
          type(static_cast<char>(key.code));
        } else {
          bell();
        }
    }
    return false;
  }

  void handleExtended(std::uint8_t scan) {
    switch (scan) {
      case scancode::Left:
        moveLeft();
        break;
      case scancode::Right:
        moveRight();
        break;
      case scancode::Home:
        moveTo(0);
        break;
      case scancode::End:
        moveTo(line_.size());
        break;
      case scancode::CtrlLeft:
        moveTo(previousWord());
        break;
      case scancode::CtrlRight:
        moveTo(nextWord());
        break;
      case scancode::CtrlEnd:
        eraseToEnd();
        break;
      case scancode::Ins:
        insert_ = !insert_;
        break;
      case scancode::Del:
        deleteAt(edit_);
        break;
      default:
        if (!isFunctionKey(scan)) bell();
    }
  }

  // False when the line is full and the character was refused with the bell.
  bool type(char c) {
    const bool grows = insert_ || edit_ == line_.size();
    if (grows && line_.size() >= InputLineLimit) {
      bell();
      return false;
    }
    change(edit_, grows ? 0 : 1, std::string_view(&c, 1));
    ++edit_;
    return true;
  }

  void tab() {
    for (auto blanks = TabWidth - edit_ % TabWidth; blanks > 0 && type(' '); --blanks) {
    }
  }

  void backspace() {
    if (edit_ > 0) --edit_;
    deleteAt(edit_);
  }

  void deleteAt(std::size_t at) {
    if (at < line_.size()) change(at, 1, {});
  }

  void moveTo(std::size_t at) {
    insert_ = false;
    edit_ = at;
  }

  void moveLeft() { moveTo(edit_ > 0 ? edit_ - 1 : 0); }

  void moveRight() {
    if (edit_ == line_.size()) {
      if (line_.size() >= InputLineLimit) {
        bell();
        return;
      }
      change(edit_, 0, " ");
    }
    moveTo(edit_ + 1);
  }

  void eraseToEnd() {
    change(edit_, line_.size() - edit_, {});
    insert_ = false;
  }

  void eraseLine() {
    change(0, line_.size(), {});
    moveTo(0);
  }

  std::size_t previousWord() const {
    auto at = edit_;
    while (at > 0 && !isWordCharacter(line_[at - 1])) --at;
    while (at > 0 && isWordCharacter(line_[at - 1])) --at;
    return at;
  }

  std::size_t nextWord() const {
    auto at = edit_;
    while (at < line_.size() && isWordCharacter(line_[at])) ++at;
    while (at < line_.size() && !isWordCharacter(line_[at])) ++at;
    return at;
  }

  // Replaces count characters at from and redraws what moved; cells the line no longer
  // reaches are blanked.
  void change(std::size_t from, std::size_t count, std::string_view with) {
    const auto oldLength = line_.size();
    line_.replace(from, count, with);
    const auto end = count == with.size() ? from + count : std::max(oldLength, line_.size());
    for (auto i = from; i < end; ++i) put(i, i < line_.size() ? line_[i] : ' ');
  }

  void put(std::size_t index, char c) {
    const auto offset = startOffset_ + index;
    const auto part = offset / ScreenColumns;
    if (part < rows_.size()) {
      console_.setPrintPosition({rows_[part], static_cast<int>(offset % ScreenColumns) + 1});
      console_.writeCharacter(c);
      return;
    }
    // The first character of a new row: the console wraps, scrolling from the last row.
    const int last = rows_.back();
    console_.setPrintPosition({last, ScreenColumns + 1});
    console_.writeCharacter(c);
    if (last >= ScrollRows) {
      for (int& row : rows_) {
        if (row <= ScrollRows) --row;
      }
    }
    rows_.push_back(console_.printPosition().row);
  }

  // Where the character at index stands, or would stand without a wrap (column 81).
  Position positionOf(std::size_t index) const {
    const auto offset = startOffset_ + index;
    const auto part = offset / ScreenColumns;
    if (part < rows_.size()) {
      return {rows_[part], static_cast<int>(offset % ScreenColumns) + 1};
    }
    return {rows_.back(), ScreenColumns + 1};
  }

  void bell() {
    showCursor();
    console_.beep();
  }

  void showCursor() {
    // Past the right edge the cursor sits where the wrap will put the next character, or on
    // the last cell when that needs a scroll that has not happened yet.
    Position at = positionOf(edit_);
    if (at.column > ScreenColumns) {
      at = at.row < ScrollRows ? Position{at.row + 1, 1} : Position{at.row, ScreenColumns};
    }
    console_.showCursor(insert_ ? CursorShape::HalfBlock : CursorShape::Underline, at);
    // A way out while waiting leaves the terminal after the typed text.
    console_.setPrintPosition(positionOf(line_.size()));
  }

  std::string finish() {
    console_.hideCursor();
    console_.setPrintPosition(positionOf(edit_));
    console_.newLine();
    return std::move(line_);
  }

  [[noreturn]] void writeBreak() {
    console_.hideCursor();
    console_.setPrintPosition(positionOf(line_.size()));
    for (const char c : BreakText) console_.writeCharacter(c);
    throw ProgramEnd{ProgramEnd::Way::Break};
  }

  Console& console_;
  std::string line_;
  std::size_t edit_ = 0;
  bool insert_ = false;
  std::size_t startOffset_;  // the line's first cell, counted from column 1 of rows_[0]
  std::vector<int> rows_;    // the screen row of each 80-cell part of the line
};

}  // namespace

std::string inputText(Console& console, std::string_view prompt) {
  for (;;) {
    for (const char c : prompt) console.writeCharacter(c);
    const std::string line = LineEditor(console).edit();
    if (auto item = singleItem(line)) return std::move(*item);
    console.newLine();
    for (const char c : RedoFromStart) console.writeCharacter(c);
    console.newLine();
  }
}

}  // namespace melvane
