// SPDX-License-Identifier: MIT
#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <utility>

#include "text/failure.h"

namespace melvane {

namespace {

// The one place the signal handlers can reach: set up before they can run, only read by them.
// It belongs to the one SignalWatch there is, while there is one.
struct HandlerState {
  bool watched = false;  // a SignalWatch exists
  volatile sig_atomic_t pipe = -1;
  // The terminal a crash gives back, while `armed`, and the restore it needs.
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t terminal = -1;
  volatile sig_atomic_t restore = static_cast<sig_atomic_t>(Restore::Plain);
  termios modes{};
  std::atomic_flag givenBack = ATOMIC_FLAG_INIT;  // a crash gives it back once
  // What handled each signal before us: given back at the end, and a crash's handed on.
  std::array<struct sigaction, NSIG> previous{};
  std::terminate_handler previousTerminate = nullptr;
};
HandlerState handlers;

constexpr std::array CrashSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Their default would end the process, but the program has an error to give for them instead
// (EPIPE, EFBIG) where they arise.
constexpr std::array IgnoredSignals = {SIGPIPE, SIGXFSZ};
constexpr std::array TerminalSignals = {SIGTSTP, SIGCONT, SIGWINCH};

// The signals whose default action ends the process and that a handler can take.
bool endsByDefault(int signo) noexcept {
  switch (signo) {
    case SIGTERM:
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGVTALRM:
    case SIGPROF:
    case SIGXCPU:
    case SIGPOLL:
    case SIGPWR:
    case SIGSYS:
    case SIGTRAP:
    case SIGSTKFLT:
      return true;
    default:
      return signo >= SIGRTMIN && signo <= SIGRTMAX;
  }
}

template <std::size_t N>
bool isOneOf(int signo, const std::array<int, N>& signals) noexcept {
  for (const int s : signals) {
    if (s == signo) return true;
  }
  return false;
}

extern "C" void noteSignal(int signo) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signo);
  // Never blocks: a full pipe already wakes the program.
  [[maybe_unused]] const ssize_t written = ::write(handlers.pipe, &byte, 1);
  errno = savedErrno;
}

void giveTerminalBack() noexcept {
  if (handlers.armed == 0 || handlers.givenBack.test_and_set()) return;
  const int fd = handlers.terminal;
  const std::string_view sequence = restoreSequenceOf(static_cast<Restore>(handlers.restore));
  // One try: the descriptor does not block, and a terminal that takes nothing gets nothing.
  [[maybe_unused]] const ssize_t written = ::write(fd, sequence.data(), sequence.size());
  ::tcsetattr(fd, TCSANOW, &handlers.modes);
}

extern "C" void crashed(int signo, siginfo_t* info, void*) {
  const int savedErrno = errno;
  giveTerminalBack();
  if (info != nullptr && info->si_code > 0) {
    // A fault of the program itself: once we return it happens again, for whatever handled it
    // before us (the default action, or a sanitizer's report).
    ::sigaction(signo, &handlers.previous[static_cast<std::size_t>(signo)], nullptr);
  } else {
    // Sent by kill, raise or abort: the default action, as soon as we return.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signo, &standard, nullptr);
    ::raise(signo);
  }
  errno = savedErrno;
}

[[noreturn]] void terminated() noexcept {
  giveTerminalBack();
  if (handlers.previousTerminate != nullptr) handlers.previousTerminate();
  std::abort();
}

struct sigaction noticeAction() noexcept {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes elsewhere in the program carry on; poll returns at once.
  action.sa_flags = SA_RESTART;
  return action;
}

struct sigaction crashAction() noexcept {
  struct sigaction action {};
  action.sa_sigaction = crashed;
  sigemptyset(&action.sa_mask);
  // On the alternate stack where there is one (a sanitizer sets one up), for a stack overflow.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  return action;
}

struct sigaction ignoreAction() noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  return action;
}

}  // namespace

SignalWatch::SignalWatch(const std::source_location& where) {
  // A second would take the handlers from the first.
  if (handlers.watched) raiseFailure(FailureCode::DeviceUnavailable, where);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    raiseFailure(FailureCode::DeviceUnavailable, where);
  }
  handlers.watched = true;
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  handlers.pipe = writeEnd_;
  handlers.givenBack.clear();
  for (int signo = 1; signo < NSIG; ++signo) {
    const bool ending = endsByDefault(signo);
    const bool terminal = isOneOf(signo, TerminalSignals);
    const bool crash = isOneOf(signo, CrashSignals);
    const bool ignored = isOneOf(signo, IgnoredSignals);
    if (!ending && !terminal && !crash && !ignored) continue;
    auto& previous = handlers.previous[static_cast<std::size_t>(signo)];
    if (::sigaction(signo, nullptr, &previous) != 0) continue;
    // A signal ignored by whoever started us (nohup, say) stays ignored; a crash is a crash.
    if ((ending || signo == SIGTSTP) && previous.sa_handler == SIG_IGN) continue;
    const struct sigaction action = crash     ? crashAction()
                                    : ignored ? ignoreAction()
                                              : noticeAction();
    taken_[static_cast<std::size_t>(signo)] = ::sigaction(signo, &action, nullptr) == 0;
  }
  handlers.previousTerminate = std::set_terminate(terminated);
}

SignalWatch::~SignalWatch() {
  // Signals that come while the old actions go back stay pending, and so does one that came
  // and was not looked at; they take their course once everything is as it was.
  sigset_t ending;
  sigset_t before;
  sigemptyset(&ending);
  for (int signo = 1; signo < NSIG; ++signo) {
    if (endsByDefault(signo)) sigaddset(&ending, signo);
  }
  ::sigprocmask(SIG_BLOCK, &ending, &before);
  const NoticedSignals left = take();
  disarmCrashRestore();
  std::set_terminate(handlers.previousTerminate);
  for (int signo = 1; signo < NSIG; ++signo) {
    const auto i = static_cast<std::size_t>(signo);
    if (taken_[i]) ::sigaction(signo, &handlers.previous[i], nullptr);
  }
  handlers.pipe = -1;
  handlers.watched = false;
  ::close(readEnd_);
  ::close(writeEnd_);
  if (left.ending != 0) ::raise(left.ending);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void SignalWatch::putBack(const NoticedSignals& noticed) noexcept {
  if (putBack_.ending == 0) putBack_.ending = noticed.ending;
  putBack_.stop = putBack_.stop || noticed.stop;
  putBack_.resumed = putBack_.resumed || noticed.resumed;
  putBack_.resized = putBack_.resized || noticed.resized;
}

NoticedSignals SignalWatch::take() noexcept {
  NoticedSignals noticed = std::exchange(putBack_, {});
  unsigned char bytes[64];
  for (;;) {
    const ssize_t count = ::read(readEnd_, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      const int signo = bytes[i];
      if (endsByDefault(signo) && noticed.ending == 0) noticed.ending = signo;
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
  const struct sigaction action = noticeAction();
  ::sigaction(SIGTSTP, &action, nullptr);
}

void SignalWatch::armCrashRestore(int fd, const termios& modes, Restore restore) noexcept {
  handlers.restore = static_cast<sig_atomic_t>(restore);
  if (handlers.armed != 0 && handlers.terminal == fd) return;
  handlers.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlers.terminal = fd;
  handlers.modes = modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlers.armed = 1;
}

void SignalWatch::disarmCrashRestore() noexcept {
  handlers.armed = 0;
}

}  // namespace melvane
