// SPDX-License-Identifier: MIT
#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "text/failure.h"

namespace melvane {

namespace {

// The pipe the handlers write to: the one piece of state a handler may touch.
volatile sig_atomic_t signalPipe = -1;

extern "C" void noteSignal(int signo) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signo);
  // Never blocks: a full pipe already wakes the program.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe, &byte, 1);
  errno = savedErrno;
}

struct sigaction handlerAction() noexcept {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes elsewhere in the program carry on; poll returns at once.
  action.sa_flags = SA_RESTART;
  return action;
}

bool isEnding(int signo) noexcept {
  return signo == SIGTERM || signo == SIGHUP || signo == SIGINT || signo == SIGQUIT;
}

}  // namespace

SignalWatch::SignalWatch(const std::source_location& where) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    raiseFailure(FailureCode::DeviceUnavailable, where);
  }
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  signalPipe = writeEnd_;
  const struct sigaction action = handlerAction();
  for (std::size_t i = 0; i < Watched.size(); ++i) {
    ::sigaction(Watched[i], nullptr, &previous_[i]);
    // An ending or stop signal ignored by whoever started us (nohup, say) stays ignored.
    const bool keepsIgnoring =
        previous_[i].sa_handler == SIG_IGN && Watched[i] != SIGCONT && Watched[i] != SIGWINCH;
    if (!keepsIgnoring) ::sigaction(Watched[i], &action, nullptr);
  }
}

SignalWatch::~SignalWatch() {
  for (std::size_t i = 0; i < Watched.size(); ++i) {
    ::sigaction(Watched[i], &previous_[i], nullptr);
  }
  signalPipe = -1;
  ::close(readEnd_);
  ::close(writeEnd_);
}

NoticedSignals SignalWatch::take() noexcept {
  NoticedSignals noticed;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t count = ::read(readEnd_, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      const int signo = bytes[i];
      if (isEnding(signo) && noticed.ending == 0) noticed.ending = signo;
      noticed.stop = noticed.stop || signo == SIGTSTP;
      noticed.resumed = noticed.resumed || signo == SIGCONT;
      noticed.resized = noticed.resized || signo == SIGWINCH;
    }
  }
  return noticed;
}

void SignalWatch::stopProcess() noexcept {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGTSTP, &standard, nullptr);
  ::raise(SIGTSTP);  // returns once the process continues
  const struct sigaction action = handlerAction();
  ::sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace melvane
