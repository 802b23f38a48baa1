// SPDX-License-Identifier: MIT
// The program running on a pseudo-terminal of its own, with an emulator showing its screen.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string_view>

#include "harness/child_process.h"
#include "harness/screen_emulator.h"

namespace melvane::e2e {

class PtySession {
 public:
  // Opens a terminal of options.rows x options.cols and starts the program on it as the
  // controlling terminal of a new session. Throws when the program cannot be started.
  explicit PtySession(const StartOptions& options = {});
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();  // kills the program if it still runs

  // Types bytes as the keyboard would (see harness/keys.h).
  void send(std::string_view bytes);
  // Reads the terminal until done() holds; fails with the screen's contents on timeout, or as
  // soon as the program has closed the terminal.
  ::testing::AssertionResult waitFor(const std::function<bool()>& done,
                                     Duration timeout = kDefaultTimeout,
                                     std::string_view what = "the condition");
  ::testing::AssertionResult waitForText(std::string_view text, Duration timeout = kDefaultTimeout);
  ::testing::AssertionResult waitForRowText(int row, std::string_view text,
                                            Duration timeout = kDefaultTimeout);
  // Waits for the program to end, reading the terminal meanwhile and to its last byte;
  // running() when the time is up.
  ExitStatus waitForExit(Duration timeout = kDefaultTimeout);
  // Waits for the program to end without reading anything it writes, as a terminal that has
  // stopped reading would; running() when the time is up.
  ExitStatus waitForExitUnread(Duration timeout);
  // Keeps calling more() (which makes the program write) without reading, until the program
  // can write nothing more: its output has filled the terminal. False when that did not come
  // about within the timeout.
  ::testing::AssertionResult stopReadingUntilFull(const std::function<void()>& more,
                                                  Duration timeout = kDefaultTimeout);
  // Reads whatever arrives within the given time; false once nothing more can arrive.
  bool pump(Duration wait);

  // Changes the window size; the kernel sends SIGWINCH to the program.
  void resize(int rows, int cols);
  void signal(int signal) const { child_->signal(signal); }
  // Closes the terminal as a closed terminal window does: the kernel hangs up the program's
  // end. Nothing can be typed or read afterwards; the program is still waited for.
  void hangUp();
  ExitStatus status() { return child_->poll(); }
  std::chrono::microseconds cpuTime() const noexcept { return child_->cpuTime(); }
  pid_t pid() const noexcept { return child_->pid(); }

  const ScreenEmulator& screen() const noexcept { return screen_; }
  // The terminal's modes before the program started, and now.
  const termios& modesAtStart() const noexcept { return modesAtStart_; }
  termios modes() const;
  // The modes equal those at the start (input, output, local and control flags, control chars).
  ::testing::AssertionResult modesRestored() const;
  // The modes restored, the cursor visible and auto-wrap on: what every way out must leave.
  ::testing::AssertionResult terminalGivenBack() const;

 private:
  void readAvailable();
  ::testing::AssertionResult failedWaiting(std::string_view what, Duration timeout);

  UniqueFd master_;
  termios modesAtStart_{};
  ScreenEmulator screen_;
  bool masterOpen_ = true;
  std::optional<ChildProcess> child_;
};

}  // namespace melvane::e2e
