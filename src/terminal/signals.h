// SPDX-License-Identifier: MIT
// The signals that concern the terminal, caught by handlers that only write the signal's
// number into a pipe; the program notices them where it waits or draws.
#pragma once

#include <signal.h>

#include <array>
#include <source_location>

namespace melvane {

// What arrived since the last look.
struct NoticedSignals {
  int ending = 0;           // SIGTERM, SIGHUP, SIGINT or SIGQUIT: the first of them to arrive
  bool stop = false;        // SIGTSTP
  bool resumed = false;     // SIGCONT
  bool resized = false;     // SIGWINCH
  bool childEnded = false;  // SIGCHLD: a child process (the song preview's player) ended
};

// Only one may exist at a time: the handlers have a single pipe to write to.
class SignalWatch {
 public:
  // Failure 68 should the pipe not be had.
  explicit SignalWatch(const std::source_location& where);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The pipe's reading end: readable when a signal has arrived.
  int fd() const noexcept { return readEnd_; }
  NoticedSignals take() noexcept;

  // Stops the process as SIGTSTP does by default, and its child processes with it (the song
  // preview's player falls silent); once it continues, so do they, and the signal is taken over
  // again.
  void stopProcess() noexcept;

 private:
  static constexpr std::array<int, 8> Watched = {SIGTERM, SIGHUP,  SIGINT,   SIGQUIT,
                                                 SIGTSTP, SIGCONT, SIGWINCH, SIGCHLD};
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::array<struct sigaction, Watched.size()> previous_{};
};

}  // namespace melvane
