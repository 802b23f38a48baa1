// SPDX-License-Identifier: MIT
#include "terminal/raw_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/unusable_terminal.h"
#include "text/failure.h"

namespace melvane {

namespace {

constexpr int DrainMilliseconds = 200;
constexpr int DrainStep = 10;

}  // namespace

int openControllingTerminal(const std::source_location& where) {
  int fd = -1;
  do {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw UnusableTerminal(Unusable::NoControllingTerminal, where);
  return fd;
}

RawMode::RawMode(int fd, const std::source_location& where) : fd_(fd) {
  if (::tcgetattr(fd_, &saved_) != 0) {
    ::close(fd_);
    raiseFailure(FailureCode::DeviceUnavailable, where);
  }
  // Reads never block: the terminal is only read when poll says there is something, and a
  // read that finds nothing must not look like a hang-up.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

RawMode::~RawMode() {
  leave();
  ::close(fd_);
}

void RawMode::enter() noexcept {
  termios raw = saved_;
  // Input: no CR/NL translation (Enter stays 13), no flow control (Ctrl+S and Ctrl+Q are keys),
  // all eight bits, no break or parity handling.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP |
                                        BRKINT | IGNBRK | PARMRK | INPCK);
  // Output: the bytes exactly as written.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No echo, no line editing, no signal keys (Ctrl+C, Ctrl+Z and Ctrl+\ are keys), no
  // extended input processing (Ctrl+V is a key).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // A read returns as soon as one byte is there, and never waits by itself.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  while (::tcsetattr(fd_, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
  raw_ = true;
}

void RawMode::leave() noexcept {
  if (!raw_) return;
  // What tcdrain would wait for without end, for a bounded time; there is nothing to poll for.
  int pending = 0;
  for (int waited = 0;
       waited < DrainMilliseconds && ::ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0;
       waited += DrainStep) {
    ::poll(nullptr, 0, DrainStep);
  }
  while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
  raw_ = false;
}

}  // namespace melvane
