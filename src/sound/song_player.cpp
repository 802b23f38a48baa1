// SPDX-License-Identifier: MIT
#include "sound/song_player.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "sound/player_child.h"

namespace melvane {

bool soundBuiltIn() noexcept {
  return true;
}

SongPlayer::~SongPlayer() {
  stop();
}

PlayStatus SongPlayer::start(const std::string& song, const std::string& bank) {
  stop();
  const pid_t parent = ::getpid();
  // Blocked across the fork, so that no handler of the program runs in the child before it has
  // put the signals back to their defaults; what arrives meanwhile waits for that.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) runPlayer(song, bank, parent);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  // Out of processes or memory: to the user, the sound cannot be had.
  if (pid < 0) return PlayStatus::NoDevice;
  child_ = pid;
  return PlayStatus::Playing;
}

void SongPlayer::stop() noexcept {
  if (child_ <= 0) return;
  // SIGKILL, not SIGTERM: a child stopped by job control would keep SIGTERM pending and never
  // be reaped.
  ::kill(child_, SIGKILL);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = 0;
}

std::optional<PlayStatus> SongPlayer::reap() noexcept {
  if (child_ <= 0) return std::nullopt;
  int status = 0;
  pid_t ended = 0;
  do {
    ended = ::waitpid(child_, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return std::nullopt;
  child_ = 0;
  // ECHILD: SIGCHLD is ignored, and the system took the status away.
  if (ended < 0) return PlayStatus::Finished;
  return statusOfPlayer(status);
}

}  // namespace melvane
