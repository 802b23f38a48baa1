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

// The line on the screen: it is written through the console's character writing, so it wraps
// and scrolls like any output, and rows_ follows each part of the line when the screen scrolls.
class LineEcho {
 public:
  explicit LineEcho(Console& console)
      : console_(console),
        startOffset_(static_cast<std::size_t>(console.printPosition().column - 1)),
        rows_{console.printPosition().row} {}

  // Draws the cells [from, to) of the line again; those past its end are blanked.
  void draw(const EditBuffer& line, std::size_t from, std::size_t to) {
    const std::string& text = line.text();
    for (auto i = from; i < to; ++i) put(i, i < text.size() ? text[i] : ' ');
  }

  void showCursor(const EditBuffer& line) {
    // Past the right edge the cursor sits where the wrap will put the next character, or on
    // the last cell when that needs a scroll that has not happened yet.
    Position at = positionOf(line.position());
    if (at.column > ScreenColumns) {
      at = at.row < ScrollRows ? Position{at.row + 1, 1} : Position{at.row, ScreenColumns};
    }
    console_.showCursor(line.inserting() ? CursorShape::HalfBlock : CursorShape::Underline, at);
    // A way out while waiting leaves the terminal after the typed text.
    console_.setPrintPosition(positionOf(line.text().size()));
  }

  void bell(const EditBuffer& line) {
    showCursor(line);
    console_.beep();
  }

  // Leaves the print position on the row below the one where the edit position stands, and
  // tells how many rows of the line lie below that one.
  int finish(const EditBuffer& line) {
    console_.hideCursor();
    console_.setPrintPosition(positionOf(line.position()));
    console_.newLine();
    return static_cast<int>(partOf(line.text().size()) - partOf(line.position()));
  }

  [[noreturn]] void writeBreak(const EditBuffer& line) {
    console_.hideCursor();
    console_.setPrintPosition(positionOf(line.text().size()));
    for (const char c : BreakText) console_.writeCharacter(c);
    throw ProgramEnd{ProgramEnd::Way::Break};
  }

 private:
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

  // The part of the line (an index into rows_) that shows the cell at index; the cell after a
  // line that ends in column 80 belongs to its last part.
  std::size_t partOf(std::size_t index) const {
    return std::min((startOffset_ + index) / ScreenColumns, rows_.size() - 1);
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

  Console& console_;
  std::size_t startOffset_;  // the line's first cell, counted from column 1 of rows_[0]
  std::vector<int> rows_;    // the screen row of each 80-cell part of the line
};

struct EditedLine {
  std::string text;
  int rowsBelow;  // as LineEcho::finish tells it
};

// Edits one line until Enter and returns it, with the print position on the row below it.
EditedLine editLine(Console& console) {
  EditBuffer line;
  LineEcho echo(console);
  for (;;) {
    echo.showCursor(line);
    // A batch of keys already typed is edited before the line is drawn again.
    Key key = console.readKey();
    for (int taken = 1;; ++taken) {
      const Edit edit = editFor(key);
      if (edit == Edit::Finish) {
        const int rowsBelow = echo.finish(line);
        return {line.text(), rowsBelow};
      }
      if (edit == Edit::Break) echo.writeBreak(line);
      const EditResult result = line.apply(edit, static_cast<char>(key.code));
      echo.draw(line, result.from, result.to);
      if (result.refused) echo.bell(line);
      if (taken == BatchSize) {
        echo.showCursor(line);
        console.flush();
        break;
      }
      const std::optional<Key> more = console.takeKey();
      if (!more) break;
      key = *more;
    }
  }
}

}  // namespace

std::string inputText(Console& console, std::string_view prompt) {
  return inputAnswer(console, prompt).item;
}

Answer inputAnswer(Console& console, std::string_view prompt) {
  for (;;) {
    for (const char c : prompt) console.writeCharacter(c);
    const EditedLine line = editLine(console);
    if (auto item = singleItem(line.text)) return {std::move(*item), line.rowsBelow};
    console.newLine();
    for (const char c : RedoFromStart) console.writeCharacter(c);
    console.newLine();
  }
}

void moveBelow(Console& console, const Answer& answer) {
  for (int row = 0; row < answer.rowsBelow; ++row) console.newLine();
}

}  // namespace melvane
