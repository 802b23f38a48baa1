// SPDX-License-Identifier: MIT
#include "harness/pty_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace melvane::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll() takes a negative timeout as "wait for ever". The cast drops
// fractions, so with 0.9 ms left this already gives 0 and callers count the time as up.
Duration remainingUntil(Clock::time_point deadline) {
  return std::max(Duration(0), std::chrono::duration_cast<Duration>(deadline - Clock::now()));
}

std::string hex(unsigned long value) {
  // Room for "0x", the 16 digits of a 64-bit value and the terminating null: 19 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

}  // namespace

PtySession::PtySession(const StartOptions& options) : screen_(options.rows, options.cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  int master = -1;
  int slave = -1;
  // The size goes in at opening, so the program finds it with its first query and needs no resize
  // signal.
  if (::openpty(&master, &slave, nullptr, nullptr, &size) < 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  master_ = UniqueFd(master);
  // Only the child holds the slave, so that the master reads end of file once it is gone.
  const UniqueFd slaveEnd(slave);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // Read before the child starts, while nothing has changed the modes: modesRestored() compares
  // against this copy.
  if (::tcgetattr(slave, &modesAtStart_) < 0) {
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  }
  screen_.preload(options.screenBefore);
  // Answers the emulator gives to the program's queries are written to the master, where they
  // reach the program as typed input. The lambda holds `this`, so the session must stay at its
  // address.
  screen_.onReply([this](std::string_view reply) {
    (void)!::write(master_.get(), reply.data(), reply.size());
  });

  const UniqueFd input =
      options.standardInput ? openFile(*options.standardInput, O_RDONLY) : UniqueFd();
  UniqueFd output = options.standardOutput
                        ? openFile(*options.standardOutput, O_WRONLY | O_CREAT | O_TRUNC)
                        : UniqueFd();
  // Takes precedence over a standardOutput file, which has by then been created or emptied all the
  // same.
  if (options.standardOutputClosedPipe) output = closedPipe();
  const UniqueFd error = options.standardError
                             ? openFile(*options.standardError, O_WRONLY | O_CREAT | O_TRUNC)
                             : UniqueFd();
  // Each stream without a replacement gets the slave, which is the controlling terminal even when
  // all three are redirected. The test's own copies of these descriptors close when the
  // constructor returns.
  child_.emplace(options,
                 std::array<int, 3>{input ? input.get() : slave, output ? output.get() : slave,
                                    error ? error.get() : slave},
                 slave);
}

PtySession::~PtySession() = default;

// The master does not block, so a write may take only part of the bytes or none. The loop sends
// the rest, and reads output in between when the terminal is full.
void PtySession::send(std::string_view bytes) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_.get(), bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN && Clock::now() < deadline) {
      pump(10ms);  // the program may be waiting for us to read its output first
    } else if (errno != EINTR) {
      // Also reached with EAGAIN once the deadline has passed, so a program that never takes its
      // input ends in an exception and not in an endless loop.
      throw std::system_error(errno, std::generic_category(), "cannot type into the terminal");
    }
  }
}

// Closing the master makes the kernel hang up the terminal, with SIGHUP to the session's leader.
// Clearing masterOpen_ keeps pump() off the closed descriptor and lets waitForExit() return on the
// exit status alone.
void PtySession::hangUp() {
  master_.reset();
  masterOpen_ = false;
}

// Returns whether the terminal is still open, not whether anything arrived: a wait that times out
// gives true. A hang-up wakes poll() too, though only POLLIN is asked for, and the read then finds
// the end.
bool PtySession::pump(Duration wait) {
  if (!masterOpen_) return false;
  pollfd ready{master_.get(), POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(wait.count())) > 0) readAvailable();
  return masterOpen_;
}

// Drains all that is there and stops at EAGAIN; this relies on the O_NONBLOCK set in the
// constructor, without which the last read would hang.
void PtySession::readAvailable() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master_.get(), buffer, sizeof buffer);
    if (got > 0) {
      screen_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // EIO (or end of file) means every descriptor of the terminal's other end is closed.
      if (got == 0 || errno != EAGAIN) masterOpen_ = false;
      return;
    }
  }
}

::testing::AssertionResult PtySession::waitFor(const std::function<bool()>& done, Duration timeout,
                                               std::string_view what) {
  const auto deadline = Clock::now() + timeout;
  while (!done()) {
    // The condition is tested before this, so one that already holds succeeds even with the
    // terminal closed or no time left. A closed terminal ends the wait early, as the screen can
    // change no more.
    if (!masterOpen_ || remainingUntil(deadline) == Duration(0)) {
      return failedWaiting(what, timeout);
    }
    // Slices, so that conditions on more than the screen (the modes, say) are seen too.
    pump(std::min(remainingUntil(deadline), Duration(20ms)));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PtySession::waitForText(std::string_view text, Duration timeout) {
  return waitFor([&] { return screen_.contains(text); }, timeout,
                 std::string("\"").append(text).append("\" on the screen"));
}

::testing::AssertionResult PtySession::waitForRowText(int row, std::string_view text,
                                                      Duration timeout) {
  // The text may stand anywhere in the row: waiting for "Find: 23" is also satisfied by "Find:
  // 231".
  return waitFor([&] { return screen_.rowText(row).find(text) != std::string::npos; }, timeout,
                 std::string("\"").append(text).append("\" on row ").append(std::to_string(row)));
}

::testing::AssertionResult PtySession::failedWaiting(std::string_view what, Duration timeout) {
  std::ostringstream message;
  if (masterOpen_) {
    message << "gave up after " << timeout.count() << " ms waiting for " << what;
  } else {
    // The terminal can close shortly before the child can be reaped, so the status given here may
    // still be "still running".
    message << "the program closed the terminal (" << child_->poll() << ") before " << what;
  }
  message << "; the screen shows:\n" << screen_.text();
  return ::testing::AssertionFailure() << message.str();
}

ExitStatus PtySession::waitForExit(Duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const ExitStatus status = child_->poll();
    // Both are needed: the exit status alone could come while the last output is still unread.
    if (status != ExitStatus::running() && !masterOpen_) return status;
    // Out of time, the status is returned as it stands: running(), or how the child ended if only
    // the terminal is still held open.
    if (remainingUntil(deadline) == Duration(0)) return status;
    // While it runs, look at its status every few milliseconds; once it has ended, read on
    // until the terminal reports its other end closed, so that no last byte is missed.
    const Duration slice = status == ExitStatus::running() ? 10ms : remainingUntil(deadline);
    // With the terminal closed pump() returns at once, so the loop would spin while the child
    // lives on; waiting for the child takes up the time instead.
    if (!pump(std::min(slice, remainingUntil(deadline))) && status == ExitStatus::running()) {
      child_->waitFor(remainingUntil(deadline));
    }
  }
}

// Nothing is read here, so the screen stays as it was and unread output stays in the terminal.
ExitStatus PtySession::waitForExitUnread(Duration timeout) {
  return child_ ? child_->waitFor(timeout) : ExitStatus::running();
}

::testing::AssertionResult PtySession::stopReadingUntilFull(const std::function<void()>& more,
                                                            Duration timeout) {
  // Held in a write, the program reads no keys either: what more() types stays in the
  // terminal. Seen through a second descriptor of the program's end, closed again at once.
  const auto unreadInput = [this] {
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal. If the open
    // fails, unread stays 0, which counts as not full.
    const UniqueFd slave(::open(::ptsname(master_.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    int unread = 0;
    if (slave) ::ioctl(slave.get(), FIONREAD, &unread);
    return unread;
  };
  const auto deadline = Clock::now() + timeout;
  for (int rounds = 0; Clock::now() < deadline;) {
    more();
    std::this_thread::sleep_for(20ms);
    // One look could catch keys the program is just about to read, so five in a row, about 100 ms,
    // must find unread input. Looks of 3, 3, 0 bytes take rounds to 1, 2 and back to 0. more() has
    // to type something for this to work.
    rounds = unreadInput() > 0 ? rounds + 1 : 0;
    if (rounds == 5) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the program's output never filled the terminal";
}

void PtySession::resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel tells the foreground process group of a changed size with SIGWINCH. No output is
  // read between this and the emulator's resize, so the redraw is fed to a screen of the new size.
  if (::ioctl(master_.get(), TIOCSWINSZ, &size) < 0) {
    throw std::system_error(errno, std::generic_category(), "TIOCSWINSZ");
  }
  screen_.resize(rows, cols);
}

termios PtySession::modes() const {
  // On Linux the master answers with the modes of the terminal's slave end.
  termios modes{};
  if (::tcgetattr(master_.get(), &modes) < 0) {
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  }
  return modes;
}

::testing::AssertionResult PtySession::modesRestored() const {
  const termios now = modes();
  const termios& before = modesAtStart_;
  std::string differences;
  const auto compare = [&](const char* name, tcflag_t was, tcflag_t is) {
    // Only fields that differ are added, each with a leading space, so an empty string means that
    // nothing changed.
    if (was != is) differences += std::string(" ") + name + " was " + hex(was) + ", is " + hex(is);
  };
  compare("c_iflag", before.c_iflag, now.c_iflag);
  compare("c_oflag", before.c_oflag, now.c_oflag);
  compare("c_lflag", before.c_lflag, now.c_lflag);
  compare("c_cflag", before.c_cflag, now.c_cflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] != now.c_cc[i]) {
      differences += " c_cc[" + std::to_string(i) + "] was " + std::to_string(before.c_cc[i]) +
                     ", is " + std::to_string(now.c_cc[i]);
    }
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the terminal's modes changed:" << differences;
}

::testing::AssertionResult PtySession::terminalGivenBack() const {
  // Faults are gathered, not returned at the first, so one failure names them all. The cursor,
  // auto-wrap and keypad states come from the output read so far: call this after waitForExit(),
  // which reads to the end.
  std::string faults;
  const auto add = [&faults](std::string_view fault) {
    faults += (faults.empty() ? "" : "; ") + std::string(fault);
  };
  if (const ::testing::AssertionResult restored = modesRestored(); !restored) {
    add(restored.message());
  }
  if (!screen_.cursorVisible()) add("the cursor is hidden");
  if (!screen_.autowrap()) add("auto-wrap is off");
  if (screen_.keypadTransmit()) add("keypad transmit mode is on");
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the terminal was not given back: " << faults;
}

}  // namespace melvane::e2e
