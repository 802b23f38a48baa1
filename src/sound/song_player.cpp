// SPDX-License-Identifier: MIT
#include "sound/song_player.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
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
#include "sound/player_keeper.h"

namespace melvane {

namespace {

// The most read off the channel at one wake-up: a record's worth and more, and a flood of bytes
// is taken a little at a time, between keys and signals.
constexpr std::size_t ReadAtOnce = 512;
// After a read that emptied the channel, it is read again no sooner than this: a player that
// tells its records a byte at a time wakes the program no more than ten times a second.
constexpr auto ChannelRest = std::chrono::milliseconds(100);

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
      // It told its last records and ended after the channel was looked at: they are read now.
      readChannel();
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
