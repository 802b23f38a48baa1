// SPDX-License-Identifier: MIT
#include "sound/player_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace melvane {

namespace {

// The handlers the program installed write into its own pipes: none may run in the keeper or
// the player (execve keeps a signal ignored, so each goes to its default).
void takeDefaultSignals() noexcept {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signo = 1; signo < NSIG; ++signo) {
    if (signo != SIGKILL && signo != SIGSTOP) ::sigaction(signo, &standard, nullptr);
  }
}

// The keeper holds none of the program's files open but the player's channel, at
// PlayerChannel, and its own pipe from the program, at KeeperPipe (close-on-exec: the player
// has no use for it); its standard streams go to /dev/null. In a session of its own it has no
// controlling terminal, so that neither it nor anything it starts can open /dev/tty, draw on the
// screen or read a key.
void leaveTerminal(int channel, int keeperPipe) noexcept {
  ::setsid();
  // Out of the way of the places they go to first.
  const int channelCopy = ::fcntl(channel, F_DUPFD_CLOEXEC, KeeperPipe + 1);
  const int pipeCopy = ::fcntl(keeperPipe, F_DUPFD_CLOEXEC, KeeperPipe + 1);
  // Without them, descriptor 3 could be anything of the program's: nothing is started.
  if (channelCopy < 0 || pipeCopy < 0) ::_exit(static_cast<int>(PlayerExit::CannotFork));
  ::dup2(channelCopy, PlayerChannel);  // open across the execve
  ::dup2(pipeCopy, KeeperPipe);
  ::fcntl(KeeperPipe, F_SETFD, FD_CLOEXEC);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null < 0) {
      ::close(fd);
    } else if (null != fd) {
      ::dup2(null, fd);
    }
  }
  // The other players' pipes too: the program's end of each must be the only one.
  ::close_range(KeeperPipe + 1, ~0U, 0);
}

// Run in the player's process just forked by its keeper `keeper`, every signal still blocked,
// every disposition the default; only calls that are safe after a fork.
[[noreturn]] void becomePlayer(char* const* argv, pid_t keeper) noexcept {
  // A process group of its own, which job control stops and continues.
  ::setpgid(0, 0);
  // Should its keeper be killed, the player goes too; this outlives the execve. SIGKILL, as a
  // stopped player keeps any other signal pending.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != keeper) ::_exit(static_cast<int>(PlayerExit::NotPlayable));
  ::close(KeeperPipe);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The environment goes with it: ALSA's configuration may be chosen there.
  ::execv(argv[0], argv);
  // _exit: the program's atexit handlers and buffered output are not the child's to run.
  ::_exit(static_cast<int>(PlayerExit::NotStarted));
}

// Sends the signal to the player's process group, and to the player itself in case it has not
// yet made its group (just after the fork).
void signalGroup(pid_t player, int signo) noexcept {
  ::kill(-player, signo);
  ::kill(player, signo);
}

// "/proc/self/task/<pid>/children", the keeper's children (one thread, whose number is its own),
// written into `path` without allocating.
void childrenListOf(pid_t keeper, std::array<char, 64>& path) noexcept {
  constexpr std::string_view Lead = "/proc/self/task/";
  constexpr std::string_view Tail = "/children";
  std::array<char, 24> digits{};
  std::size_t count = 0;
  for (auto n = static_cast<unsigned long>(keeper); n != 0 || count == 0; n /= 10) {
    digits[count++] = static_cast<char>('0' + n % 10);
  }
  std::size_t at = 0;
  for (const char c : Lead) path[at++] = c;
  while (count > 0) path[at++] = digits[--count];
  for (const char c : Tail) path[at++] = c;
  path[at] = '\0';
}

// SIGKILL to every child of the keeper, as the list names them; false when there is no list to
// read (no /proc).
bool killChildren(const char* list) noexcept {
  const int fd = ::open(list, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<char, 512> bytes;
  long pid = 0;
  for (;;) {
    const ssize_t count = ::read(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      if (bytes[i] >= '0' && bytes[i] <= '9') {
        pid = pid * 10 + (bytes[i] - '0');
      } else {
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        pid = 0;
      }
    }
  }
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
  ::close(fd);
  return true;
}

// Ends everything the keeper holds: the player and all it started, which come to the keeper
// (a child subreaper) as their parents die. Round after round every child is killed and one
// reaped, until none is left: a process killed cannot fork, and what it leaves comes to the
// keeper before it can be reaped, so each round's list holds all that lives. Gives the player's
// status when it is reaped here (`playerEnded`: it was reaped before).
void endAll(pid_t keeper, pid_t player, bool playerEnded, int& playerStatus) noexcept {
  std::array<char, 64> list{};
  childrenListOf(keeper, list);
  for (;;) {
    if (!killChildren(list.data())) {
      // Without /proc only the player's group can be found: ended, and the player awaited.
      if (playerEnded) return;
      signalGroup(player, SIGKILL);
      ::waitpid(player, &playerStatus, 0);
      return;
    }
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0 && errno == EINTR) continue;
    if (ended < 0) return;  // no child left
    if (ended == player) playerStatus = status;
  }
}

// The keeper ends as its player ended: with its status, or of its signal.
[[noreturn]] void endAs(int status) noexcept {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int signo = WTERMSIG(status);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);  // no core file of the keeper's
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  ::kill(::getpid(), signo);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(static_cast<int>(PlayerExit::NotPlayable));
}

}  // namespace

[[noreturn]] void becomeKeeper(char* const* argv, int channel, int keeperPipe) noexcept {
  takeDefaultSignals();
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  leaveTerminal(channel, keeperPipe);
  // SIGCHLD stays blocked, read from a descriptor; so do all others: the keeper is told all it
  // needs on its pipe, and a stray SIGTERM must not leave the player without it.
  sigset_t childEnds;
  sigemptyset(&childEnds);
  sigaddset(&childEnds, SIGCHLD);
  const int ends = ::signalfd(-1, &childEnds, SFD_CLOEXEC | SFD_NONBLOCK);
  const pid_t keeper = ::getpid();
  const pid_t player = ::fork();
  if (player == 0) becomePlayer(argv, keeper);
  ::close(PlayerChannel);
  if (player < 0) ::_exit(static_cast<int>(PlayerExit::CannotFork));
  int status = 0;
  bool ended = false;
  bool letGo = false;
  while (!ended && !letGo) {
    std::array<pollfd, 2> watched{{{KeeperPipe, POLLIN, 0}, {ends, POLLIN, 0}}};
    // Without the descriptor for its children (out of them), it looks every 100 ms.
    const int looked = ::poll(watched.data(), watched.size(), ends < 0 ? 100 : -1);
    if (looked < 0 && errno != EINTR) letGo = true;
    if (watched[0].revents != 0) {
      std::array<char, 16> requests;
      const ssize_t count = ::read(KeeperPipe, requests.data(), requests.size());
      if (count <= 0 && !(count < 0 && errno == EINTR)) letGo = true;
      for (ssize_t i = 0; i < count; ++i) {
        if (requests[i] == StopRequest) signalGroup(player, SIGSTOP);
        if (requests[i] == ContinueRequest) signalGroup(player, SIGCONT);
      }
    }
    if (watched[1].revents != 0) {
      signalfd_siginfo told{};
      while (::read(ends, &told, sizeof told) > 0) {
      }
    }
    // The player, or something it started that came to the keeper and has ended.
    for (;;) {
      int endStatus = 0;
      const pid_t gone = ::waitpid(-1, &endStatus, WNOHANG);
      if (gone <= 0) break;
      if (gone == player) {
        status = endStatus;
        ended = true;
      }
    }
  }
  endAll(keeper, player, ended, status);
  endAs(status);
}
}  // namespace melvane
