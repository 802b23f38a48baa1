// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <chrono>

#include "console/number_format.h"
#include "console/program_end.h"
#include "text/failure.h"

namespace melvane {

namespace {

// Prints into a screen model held in memory and takes keys from the terminal. Writing changes
// cells and moves the print position, but the terminal shows this only at a flush, which a wait
// for a key, a beep and a suspend do first. Long work that reads no keys has to call flushIfDue to
// show its progress.
constexpr std::chrono::milliseconds ProgressInterval{100};

}  // namespace

void Console::clearScreen() noexcept {
  screen_.fill(colour_);
  position_ = {1, 1};
}

void Console::setColour(int foreground, int background, std::source_location where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raiseFailure(FailureCode::IllegalFunctionCall, where);
  }
  colour_ = attributeOf(foreground, background);
}

void Console::locate(int row, int column, std::source_location where) {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) {
    raiseFailure(FailureCode::IllegalFunctionCall, where);
  }
  position_ = {row, column};
}

void Console::writeCharacter(char c) noexcept {
  writeCharacter(c, colour_);
}

void Console::writeCharacter(char c, std::uint8_t attribute) noexcept {
  // The wrap waits for the next character: after column 80 the position stands at 81, so a full
  // row followed by newLine leaves no empty row.
  if (position_.column > ScreenColumns) newLine();
  screen_.at(position_.row, position_.column) = {static_cast<std::uint8_t>(c), attribute};
  ++position_.column;
}

void Console::newLine() noexcept {
  position_.column = 1;
  // A position past ScrollRows scrolls too and comes back to ScrollRows.
  if (position_.row >= ScrollRows) {
    screen_.scrollUp(colour_);
    position_.row = ScrollRows;
  } else {
    ++position_.row;
  }
}

void Console::printText(std::string_view text, Separator separator) {
  const auto room = static_cast<std::size_t>(ScreenColumns + 1 - position_.column);
  // Text that does not fit moves whole to a new row: 10 characters at column 75 have room for 6.
  // From column 1, longer text wraps instead.
  if (text.size() > room && position_.column != 1) newLine();
  for (const char c : text) writeCharacter(c);
  switch (separator) {
    case Separator::Adjacent:
      break;
    case Separator::EndLine:
      newLine();
      break;
    case Separator::NextZone: {
      const int k = position_.column - 1;
      const int blanks = ZoneWidth - k % ZoneWidth;
      // Starts a new row unless a whole zone is left after the blanks.
      if (ScreenColumns - k < blanks + ZoneWidth) {
        newLine();
      } else {
        for (int i = 0; i < blanks; ++i) writeCharacter(' ');
      }
      break;
    }
  }
}

void Console::printNumber(Number value) {
  printText(formatNumber(value), Separator::EndLine);
}

std::optional<Key> Console::pollKey() {
  // Watching nothing, the wait wakes for a key alone: no wake-up while idle.
  return pollKeyOr({}).typed();
}

Woken Console::pollKeyOr(const Watch& watch) {
  // A queued key returns before the flush, so keys typed ahead are taken without a redraw.
  if (const auto key = terminal_.takeKey()) return {Woken::By::Key, *key};
  flush();
  return terminal_.await(watch);
}

Key Console::readKey() {
  if (const auto key = terminal_.takeKey()) return *key;
  // A wait can end without a key, so it is repeated until one comes.
  for (;;) {
    flush();
    if (const auto key = terminal_.await({}).typed()) return *key;
  }
}

void Console::beep() {
  flush();
  terminal_.bell();
}

void Console::suspend() {
  flush();  // what shows again afterwards is the screen as it is now
  terminal_.suspend();
}

void Console::flush() {
  terminal_.show(screen_, cursor_);
  lastFlush_ = std::chrono::steady_clock::now();
}

void Console::flushIfDue() {
  if (std::chrono::steady_clock::now() - lastFlush_ >= ProgressInterval) flush();
}

void Console::endProgram() {
  throw ProgramEnd{ProgramEnd::Way::Normal};
}

}  // namespace melvane
