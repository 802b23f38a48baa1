// SPDX-License-Identifier: MIT
#include "sound/song_player.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <utility>

#include "sound/player_exit.h"

namespace melvane {

namespace {

// The most read off the channel at one wake-up: a record's worth and more, and a flood of bytes
// is taken a little at a time, between keys and signals.
constexpr std::size_t ReadAtOnce = 512;

// An epoll set that holds the channel for no event: the set is readable once the channel is at
// its end (a hang-up is always reported), and not for the bytes in it.
int endWatchOf(int channel) noexcept {
  const int set = ::epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) return -1;
  epoll_event none{};
  if (::epoll_ctl(set, EPOLL_CTL_ADD, channel, &none) != 0) {
    ::close(set);
    return -1;
  }
  return set;
}

// The handlers the program installed write into its own pipes: none may run in the child
// before it has become the player (execve keeps a signal ignored, so each goes to its default).
void takeDefaultSignals() noexcept {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signo = 1; signo < NSIG; ++signo) {
    if (signo != SIGKILL && signo != SIGSTOP) ::sigaction(signo, &standard, nullptr);
  }
}

// The player never reads or writes the terminal, and holds none of the program's files open
// but the writing end of its channel, at PlayerChannel: in a session of its own it has no
// controlling terminal, so that neither it nor anything it starts can open /dev/tty, draw on the
// screen or read a key; and its process group is all that it starts, for stop() to end at once.
void leaveTerminal(int channel) noexcept {
  ::setsid();
  // Moved first, out of the way of /dev/null; dup2 leaves the copy open across the execve.
  if (channel == PlayerChannel) {
    ::fcntl(channel, F_SETFD, 0);
  } else {
    ::dup2(channel, PlayerChannel);
  }
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null < 0) {
      ::close(fd);
    } else if (null != fd) {
      ::dup2(null, fd);
    }
  }
  ::close_range(PlayerChannel + 1, ~0U, 0);
}

// Run in the child just forked, with every signal blocked by the parent, whose process is
// `parent`; only calls that are safe after a fork.
[[noreturn]] void becomePlayer(char* const* argv, pid_t parent, int channel) noexcept {
  takeDefaultSignals();
  // Should the program die, the song ends with it; this outlives the execve. It may have died
  // before this was asked for. SIGKILL, as the program stops its player with itself: a stopped
  // player keeps any other signal pending.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(static_cast<int>(PlayerExit::NotPlayable));
  leaveTerminal(channel);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The environment goes with it: ALSA's configuration may be chosen there.
  ::execv(argv[0], argv);
  // _exit: the parent's atexit handlers and buffered output are not the child's to run.
  ::_exit(static_cast<int>(PlayerExit::NotStarted));
}

// Sends the signal to the player's process group, and to the player itself in case it has not
// yet made its group (just after the fork).
void signalGroup(pid_t player, int signo) noexcept {
  ::kill(-player, signo);
  ::kill(player, signo);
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
  const pid_t parent = ::getpid();
  // Made before the fork: the child allocates nothing. execv takes no const, but changes nothing.
  std::string player = player_;
  std::vector<char*> argv{player.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Out of descriptors, processes or memory: to the user, the sound cannot be had.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return PlayStatus::NoDevice;
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);  // the program's end only: the player's may block
  const int endWatch = endWatchOf(ends[0]);
  if (endWatch < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return PlayStatus::NoDevice;
  }
  // Blocked across the fork, so that no handler of the program runs in the child before it has
  // put the signals back to their defaults; what arrives meanwhile waits for that.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) becomePlayer(argv.data(), parent, ends[1]);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    ::close(endWatch);
    return PlayStatus::NoDevice;
  }
  child_ = pid;
  channel_ = ends[0];
  endWatch_ = endWatch;
  return PlayStatus::Playing;
}

void SongPlayer::stop() noexcept {
  if (child_ > 0) end();
}

void SongPlayer::pause() noexcept {
  if (child_ > 0) signalGroup(child_, SIGSTOP);
}

void SongPlayer::resume() noexcept {
  if (child_ > 0) signalGroup(child_, SIGCONT);
}

std::optional<PlayStatus> SongPlayer::reap() noexcept {
  if (child_ <= 0) return std::nullopt;
  // The channel's end is the player's, unless something it forked without exec holds it on:
  // then the player's own end, looked at without reaping it, still ends the song.
  if (!readChannel() && !playerHasEnded()) return std::nullopt;
  return statusOfPlayer(end());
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

bool SongPlayer::readChannel() noexcept {
  // What a broken player writes on past its records stays unread: its pipe, once full, holds
  // the player, not the program.
  if (recordsIn()) return channelEnded();
  std::array<char, ReadAtOnce> told;
  const std::size_t wanted = measuring_ ? measured_.wanted() : reports_.wanted();
  ssize_t count = 0;
  do {
    count = ::read(channel_, told.data(), std::min(told.size(), wanted));
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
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
    // The rest, and the end after it, come at the next wake-up.
    return false;
  }
  // EAGAIN: it plays on. Any other error would hold for good: taken for the end.
  return count == 0 || errno != EAGAIN;
}

bool SongPlayer::channelEnded() const noexcept {
  pollfd end{channel_, 0, 0};
  return ::poll(&end, 1, 0) == 1 && (end.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int SongPlayer::end() noexcept {
  // SIGKILL, not SIGTERM: a child stopped by job control would keep SIGTERM pending and never
  // be reaped. The whole group, whose number is the player's own: whatever it started goes too.
  // While the player is not yet reaped, the group's number cannot have gone to another. A
  // player that has already ended keeps the status it ended with.
  signalGroup(child_, SIGKILL);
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
  return status;
}

}  // namespace melvane
