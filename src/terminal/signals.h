// SPDX-License-Identifier: MIT
// The signals that concern the program. Those that would end it, and those that concern the
// terminal, are caught by handlers that only write the signal's number into a pipe; the
// program notices them where it waits or draws, gives everything back and then ends by the
// signal. A crash cannot wait for that: its handlers give the terminal back on the spot, from
// what was set aside for them beforehand.
#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <source_location>

#include "terminal/renderer.h"

namespace melvane {

// What arrived since the last look.
struct NoticedSignals {
  int ending = 0;        // the first to arrive of those whose default is to end the process
  bool stop = false;     // SIGTSTP
  bool resumed = false;  // SIGCONT
  bool resized = false;  // SIGWINCH
};

// Only one may exist at a time: the handlers have a single pipe to write to and a single
// terminal to give back.
class SignalWatch {
 public:
  // Failure 68 should the pipe not be had, or another signal watch exist.
  explicit SignalWatch(const std::source_location& where);
  // Gives every signal its old action back. A signal that would end the process and has come
  // but not been looked at ends it now, as it would have without us.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The pipe's reading end: readable when a signal has arrived.
  int fd() const noexcept { return readEnd_; }
  // What arrived, and what was put back, since the last look.
  NoticedSignals take() noexcept;
  // Keeps signals taken at a moment that could not see to them for the next take.
  void putBack(const NoticedSignals& noticed) noexcept;

  // Stops the process as SIGTSTP does by default; once it continues, the signal is taken over
  // again.
  void stopProcess() noexcept;

  // What a crash gives back while the terminal is raw: one write of that restore sequence to the
  // descriptor, then the modes. Set again whenever the restore needed changes; disarmed while
  // the terminal is not raw.
  void armCrashRestore(int fd, const termios& modes, Restore restore) noexcept;
  void disarmCrashRestore() noexcept;

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::array<bool, NSIG> taken_{};  // the signals whose action we set
  NoticedSignals putBack_;
};

}  // namespace melvane
