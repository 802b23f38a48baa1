// SPDX-License-Identifier: MIT
// The text console: the 25 x 80 screen model with its print position and colour, and the
// keyboard. All program output goes through here; the terminal only mirrors the model.
#pragma once

#include <chrono>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "text/numbers.h"
#include "text/separator.h"

namespace melvane {

class Console {
 public:
  explicit Console(Terminal& terminal) noexcept : terminal_(terminal) {}

  void clearScreen() noexcept;
  void setColour(int foreground, int background,
                 std::source_location where = std::source_location::current());
  void locate(int row, int column, std::source_location where = std::source_location::current());
  void printText(std::string_view text, Separator separator);
  void printNumber(Number value);
  // The oldest key typed, or none. Sleeps briefly on the terminal when none is queued, and
  // returns none at once when a child process of the program has ended.
  std::optional<Key> pollKey();
  void beep();
  [[noreturn]] void endProgram();
  // Ctrl+Z where keys are polled: raw mode keeps the terminal from sending SIGTSTP itself.
  void suspend();

  // The pieces the line input and the fatal report build on.
  void writeCharacter(char c) noexcept;  // at the print position, wrapping first at column 81
  void writeCharacter(char c, std::uint8_t attribute) noexcept;
  void newLine() noexcept;
  Key readKey();  // waits for a key (through a child's end), the visible cursor shown as last set
  // The oldest key typed, if one is already there; never waits and shows nothing.
  std::optional<Key> takeKey() { return terminal_.takeKey(); }
  // Throws away every key typed so far.
  void discardKeys() { terminal_.discardKeys(); }
  void pause(std::chrono::milliseconds duration) { terminal_.pause(duration); }
  void showCursor(CursorShape shape, Position at) noexcept { cursor_ = {shape, at}; }
  void hideCursor() noexcept { cursor_ = {}; }
  void flush();
  // Shows work in progress (a long scan) without writing more than a few frames a second.
  void flushIfDue();
  void handBack() { terminal_.handBack(screen_, position_); }

  const Screen& screen() const noexcept { return screen_; }
  Position printPosition() const noexcept { return position_; }
  void setPrintPosition(Position at) noexcept { position_ = at; }
  std::uint8_t colour() const noexcept { return colour_; }

 private:
  Terminal& terminal_;
  Screen screen_;
  Position position_;
  std::uint8_t colour_ = attributeOf(PlainColours);
  VisibleCursor cursor_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

}  // namespace melvane
