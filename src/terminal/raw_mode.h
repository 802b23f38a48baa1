// SPDX-License-Identifier: MIT
// The terminal device in raw mode: bytes in as typed, bytes out as written. The modes found are
// saved first and given back when the object goes.
#pragma once

#include <termios.h>

#include <source_location>

namespace melvane {

// The process's controlling terminal, opened for reading and writing; UnusableTerminal (failure
// 68) when the process has none.
int openControllingTerminal(const std::source_location& where);

class RawMode {
 public:
  // Takes over an open terminal and saves its modes (failure 68 when it is no terminal). The
  // descriptor is closed with the object.
  RawMode(int fd, const std::source_location& where);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  int fd() const noexcept { return fd_; }
  // The modes found at the start, which leave gives back.
  const termios& saved() const noexcept { return saved_; }

  // Raw mode, again after the terminal was given to another program for a while.
  void enter() noexcept;
  // The saved modes, once the output written so far has left or a short while has passed: a
  // terminal that takes nothing more (flow control, a stalled link) must not hold the program.
  void leave() noexcept;

 private:
  int fd_;
  termios saved_{};
  bool raw_ = false;
};

}  // namespace melvane
