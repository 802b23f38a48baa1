// SPDX-License-Identifier: MIT
#include "sound/song_player.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <utility>

#include "sound/player_exit.h"

namespace melvane {

namespace {

// The most read off the channel at one wake-up: a record's worth and more, and a flood of bytes
// is taken a little at a time, between keys and signals.
constexpr std::size_t ReadAtOnce = 512;
// After a read that emptied the channel, it is read again no sooner than this: a player that
// tells its records a byte at a time wakes the program no more than ten times a second.
constexpr auto ChannelRest = std::chrono::milliseconds(100);

// What the program tells the player's keeper, a byte each; the pipe's end tells it to end all.
constexpr char StopRequest = 'S';
constexpr char ContinueRequest = 'C';
// Where the keeper holds its end of the program's pipe (the channel is at PlayerChannel).
constexpr int KeeperPipe = PlayerChannel + 1;

// An epoll set that holds the channel for no event: the set is readable once the channel is at
// its end (a hang-up is always reported), and not for the bytes in it.
int endWatchOf(int channel) noexcept {
  const int set = ::epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) return -1;
  epoll_event none{};
  if (::epoll_ctl(set, EPOLL_CTL_ADD, channel, &none) != 0) {
    const int error = errno;
    ::close(set);
    errno = error;
    return -1;
  }
  return set;
}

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

// Run in the child just forked, with every signal blocked by the program: it becomes the
// player's keeper, a child subreaper that starts the player, stops and continues its group as
// the program asks, and once the player has ended or the program has let go of its pipe (the
// program ended, however: its end of the pipe closed) ends all that is left and then itself.
// Only calls that are safe after a fork; it sleeps while the player plays.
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

bool childStatusIgnored() noexcept {
  struct sigaction current {};
  return ::sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void setChildStatus(void (*disposition)(int)) noexcept {
  struct sigaction action {};
  action.sa_handler = disposition;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCHLD, &action, nullptr);
}

void closeAll(std::initializer_list<int> fds) noexcept {
  const int error = errno;
  for (const int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  errno = error;
}

}  // namespace

bool soundBuiltIn() noexcept {
  return true;
}

SongPlayer::SongPlayer(std::string player)
    : player_(std::move(player)), childStatusIgnored_(childStatusIgnored()) {
  // Whoever started the program may have left SIGCHLD ignored; the player's end must be read.
  if (childStatusIgnored_) setChildStatus(SIG_DFL);
}

SongPlayer::~SongPlayer() {
  stop();
  if (childStatusIgnored_) setChildStatus(SIG_IGN);
}

bool SongPlayer::available() const noexcept {
  return !player_.empty();
}

PlayStatus SongPlayer::start(const std::string& song, const std::string& bank) {
  stop();
  if (!available()) return PlayStatus::NoSound;
  measuring_ = false;
  reports_ = {};
  return launch({song, bank});
}

PlayStatus SongPlayer::measure(const std::string& bank, const std::vector<std::string>& songs) {
  stop();
  if (!available()) return PlayStatus::NoSound;
  std::vector<std::string> args{"--measure", bank};
  args.insert(args.end(), songs.begin(), songs.end());
  measuring_ = true;
  measured_ = MeasureReports(songs.size());
  return launch(std::move(args));
}

PlayStatus SongPlayer::launch(std::vector<std::string> args) {
  killedFromOutside_ = false;
  restUntil_.reset();
  // Made before the fork: the child allocates nothing. execv takes no const, but changes nothing.
  std::string player = player_;
  std::vector<char*> argv{player.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Out of descriptors, processes or memory: the player cannot be started, and the system says
  // why.
  int ends[2] = {-1, -1};
  int keeper[2] = {-1, -1};
  const bool channelMade = ::pipe2(ends, O_CLOEXEC) == 0;
  const int endWatch = channelMade ? endWatchOf(ends[0]) : -1;
  if (!channelMade || endWatch < 0 || ::pipe2(keeper, O_CLOEXEC) != 0) {
    notStarted_ = errno;
    closeAll({ends[0], ends[1], endWatch, keeper[0], keeper[1]});
    return PlayStatus::CannotStart;
  }
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);  // the program's end only: the player's may block
  // Blocked across the fork, so that no handler of the program runs in the child before it has
  // put the signals back to their defaults; what arrives meanwhile waits for that.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) becomeKeeper(argv.data(), ends[1], keeper[0]);
  const int forkError = errno;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  closeAll({ends[1], keeper[0]});
  if (pid < 0) {
    notStarted_ = forkError;
    closeAll({ends[0], endWatch, keeper[1]});
    return PlayStatus::CannotStart;
  }
  child_ = pid;
  channel_ = ends[0];
  endWatch_ = endWatch;
  keeper_ = keeper[1];
  return PlayStatus::Playing;
}

std::string SongPlayer::notStartedReason() const {
  return std::strerror(notStarted_);
}

void SongPlayer::stop() noexcept {
  if (child_ > 0) end();
}

void SongPlayer::tellKeeper(char request) const noexcept {
  ssize_t written = 0;
  do {
    written = ::write(keeper_, &request, 1);
  } while (written < 0 && errno == EINTR);
}

void SongPlayer::pause() noexcept {
  if (child_ > 0) tellKeeper(StopRequest);
}

void SongPlayer::resume() noexcept {
  if (child_ > 0) tellKeeper(ContinueRequest);
}

std::optional<PlayStatus> SongPlayer::reap() noexcept {
  if (child_ <= 0) return std::nullopt;
  // The channel is at its end once the player and all it started are gone (its keeper ends
  // them all when the player ends); the keeper's end, looked at without reaping it, ends the
  // song too.
  switch (readChannel()) {
    case ChannelRead::Ended:
      break;
    case ChannelRead::Took:
      return std::nullopt;  // what is left of it, and its end, come at the next wake-up
    case ChannelRead::Quiet:
      if (!playerHasEnded()) return std::nullopt;
      break;
  }
  const int status = end();
  killedFromOutside_ = melvane::killedFromOutside(status);
  if (WIFEXITED(status) && WEXITSTATUS(status) == static_cast<int>(PlayerExit::CannotFork)) {
    notStarted_ = EAGAIN;  // the keeper could not fork the player: no process to be had
  }
  return statusOfPlayer(status);
}

pid_t SongPlayer::playerProcess() const {
  if (child_ <= 0) return 0;
  std::ifstream list("/proc/" + std::to_string(child_) + "/task/" + std::to_string(child_) +
                     "/children");
  pid_t player = 0;
  list >> player;
  return player;
}

bool SongPlayer::playerHasEnded() const noexcept {
  siginfo_t info{};
  int looked = 0;
  do {
    looked = ::waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (looked < 0 && errno == EINTR);
  // ECHILD (SIGCHLD ignored after all): the system has taken it away, so it has ended.
  return looked < 0 || info.si_pid != 0;
}

std::optional<std::chrono::milliseconds> SongPlayer::length() const noexcept {
  return child_ > 0 && !measuring_ ? reports_.length() : std::nullopt;
}

const MissingInstruments& SongPlayer::missing() const {
  static const MissingInstruments None;
  return child_ > 0 && !measuring_ ? reports_.missing() : None;
}

SongPlayer::ChannelRead SongPlayer::readChannel() noexcept {
  // What a broken player writes on past its records stays unread: its pipe, once full, holds
  // the player, not the program.
  const bool ended = channelEnded();
  if (recordsIn()) return ended ? ChannelRead::Ended : ChannelRead::Quiet;
  if (ended) {
    // No one writes any more: what it holds, as much as is wanted, is taken now, the rest
    // closed unread.
    while (!recordsIn() && readSome() > 0) {
    }
    return ChannelRead::Ended;
  }
  // Resting, only its end is of interest: the bytes are read once the rest is over.
  if (restUntil_ && std::chrono::steady_clock::now() < *restUntil_) return ChannelRead::Quiet;
  restUntil_.reset();
  const std::size_t wanted = std::min(ReadAtOnce, wantedBytes());
  const ssize_t count = readSome();
  if (count > 0) {
    // Emptied: what comes next waits for the rest to pass, however little it is.
    if (static_cast<std::size_t>(count) < wanted) {
      restUntil_ = std::chrono::steady_clock::now() + ChannelRest;
    }
    return ChannelRead::Took;
  }
  // EAGAIN: it plays on. Any other error would hold for good: taken for the end.
  return count == 0 || errno != EAGAIN ? ChannelRead::Ended : ChannelRead::Quiet;
}

std::size_t SongPlayer::wantedBytes() const noexcept {
  return measuring_ ? measured_.wanted() : reports_.wanted();
}

ssize_t SongPlayer::readSome() noexcept {
  std::array<char, ReadAtOnce> told;
  ssize_t count = 0;
  do {
    count = ::read(channel_, told.data(), std::min(told.size(), wantedBytes()));
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return count;
  try {
    const std::string_view bytes{told.data(), static_cast<std::size_t>(count)};
    if (measuring_) {
      measured_.take(bytes);
    } else {
      reports_.take(bytes);
    }
  } catch (const std::bad_alloc&) {
    // A record of a few bytes that cannot be kept: the length is not told.
  }
  return count;
}

bool SongPlayer::channelEnded() const noexcept {
  pollfd end{channel_, 0, 0};
  return ::poll(&end, 1, 0) == 1 && (end.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int SongPlayer::end() noexcept {
  // Let go of, the keeper ends the player and all it started (SIGKILL: a process stopped by job
  // control would keep any other signal pending) and then itself, with the player's status. A
  // player that has already ended keeps the status it ended with.
  ::close(keeper_);
  keeper_ = -1;
  int status = 0;
  pid_t ended = 0;
  do {
    ended = ::waitpid(child_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  // ECHILD: SIGCHLD is ignored after all (set so since), and the system took the status away.
  if (ended < 0) status = 0;
  ::close(channel_);
  ::close(endWatch_);
  channel_ = -1;
  endWatch_ = -1;
  child_ = 0;
  restUntil_.reset();
  return status;
}

}  // namespace melvane
