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
  // The oldest key typed. When none is queued it shows the screen and sleeps on the terminal
  // until a key comes (a scripted terminal may return none).
  std::optional<Key> pollKey();
  // The same, and it wakes too for what the watch names (the song preview's news).
  Woken pollKeyOr(const Watch& watch);
  void beep();
  [[noreturn]] void endProgram();
  // Ctrl+Z where keys are polled: raw mode keeps the terminal from sending SIGTSTP itself.
  void suspend();

  // The pieces the line input and the fatal report build on.
  void writeCharacter(char c) noexcept;  // at the print position, wrapping first at column 81
  void writeCharacter(char c, std::uint8_t attribute) noexcept;
  void newLine() noexcept;
  Key readKey();  // waits for a key, the visible cursor shown as last set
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
  // The hook told around every job stop of the program; none with nullptr.
  void setJobStopHook(JobStopHook* hook) noexcept { terminal_.setJobStopHook(hook); }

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

// While it lives, the hook is told around every job stop of the program.
class JobStopScope {
 public:
  JobStopScope(Console& console, JobStopHook& hook) noexcept : console_(console) {
    console_.setJobStopHook(&hook);
  }
  ~JobStopScope() { console_.setJobStopHook(nullptr); }
  JobStopScope(const JobStopScope&) = delete;
  JobStopScope& operator=(const JobStopScope&) = delete;

 private:
  Console& console_;
};

}  // namespace melvane
