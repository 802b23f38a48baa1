// SPDX-License-Identifier: MIT
#include "sound/player_exit.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>

namespace melvane {

PlayStatus statusOfPlayer(int waitStatus) noexcept {
  if (!WIFEXITED(waitStatus)) return PlayStatus::NotPlayable;
  // The enum's underlying type is fixed as int, so a status it does not list, such as 1, still
  // converts to a valid value: it matches no case and ends as NotPlayable below.
  switch (static_cast<PlayerExit>(WEXITSTATUS(waitStatus))) {
    case PlayerExit::Finished:
      return PlayStatus::Finished;
    case PlayerExit::NoBank:
      return PlayStatus::NoBank;
    case PlayerExit::NoDevice:
      return PlayStatus::NoDevice;
    case PlayerExit::NotStarted:
      // No song is at fault: this installation cannot play any.
      return PlayStatus::NoSound;
    case PlayerExit::CannotFork:
      return PlayStatus::CannotStart;
    case PlayerExit::NotPlayable:
      break;
  }
  return PlayStatus::NotPlayable;
}

bool killedFromOutside(int waitStatus) noexcept {
  // An exit status, whatever its number, is no kill; WTERMSIG means something only after this
  // test.
  if (!WIFSIGNALED(waitStatus)) return false;
  constexpr std::array OwnSignals{SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,    SIGABRT, SIGTRAP,
                                  SIGSYS,  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGALRM};
  // SIGKILL is not listed, so the search reaches the end and gives true; SIGSEGV is found and
  // gives false.
  return std::find(OwnSignals.begin(), OwnSignals.end(), WTERMSIG(waitStatus)) == OwnSignals.end();
}

}  // namespace melvane
