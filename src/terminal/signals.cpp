// SPDX-License-Identifier: MIT
#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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
  // Interrupted reads and writes elsewhere in the program carry on; poll returns at once. A
  // child that is only stopped or continued is no news.
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  return action;
}

// The process's children, as far as they fit; the list is empty where the system keeps none.
// Without allocating: this runs on the way to a stop.
struct Children {
  std::array<pid_t, 16> pids{};
  std::size_t count = 0;
};

Children childrenOfThisProcess() noexcept {
  Children children;
  // The program has one thread, whose number is the process's.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(::getpid()));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return children;
  char text[256];
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) return children;
  text[length] = '\0';
  pid_t pid = 0;
  for (const char* c = text; *c != '\0' && children.count < children.pids.size(); ++c) {
    if (*c >= '0' && *c <= '9') {
      pid = pid * 10 + (*c - '0');
    } else if (pid != 0) {
      children.pids[children.count++] = pid;
      pid = 0;
    }
  }
  return children;
}

void signalChildren(const Children& children, int signo) noexcept {
  for (std::size_t i = 0; i < children.count; ++i) ::kill(children.pids[i], signo);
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
    // An ending or stop signal ignored by whoever started us (nohup, say) stays ignored. An
    // ignored SIGCHLD would let the system reap the player before its end could be read.
    const bool keepsIgnoring = previous_[i].sa_handler == SIG_IGN && Watched[i] != SIGCONT &&
                               Watched[i] != SIGWINCH && Watched[i] != SIGCHLD;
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
      noticed.childEnded = noticed.childEnded || signo == SIGCHLD;
    }
  }
  return noticed;
}

void SignalWatch::stopProcess() noexcept {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGTSTP, &standard, nullptr);
  // A terminal's own Ctrl+Z would stop them too; SIGSTOP, as they take the default action
  // anyway and a stop signal in an orphaned process group would be lost.
  const Children children = childrenOfThisProcess();
  signalChildren(children, SIGSTOP);
  ::raise(SIGTSTP);  // returns once the process continues
  signalChildren(children, SIGCONT);
  const struct sigaction action = handlerAction();
  ::sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace melvane
