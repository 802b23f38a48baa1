// SPDX-License-Identifier: MIT
#include "sound/player_exit.h"

#include <sys/wait.h>

namespace melvane {

PlayStatus statusOfPlayer(int waitStatus) noexcept {
  if (!WIFEXITED(waitStatus)) return PlayStatus::NotPlayable;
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
    case PlayerExit::NotPlayable:
      break;
  }
  return PlayStatus::NotPlayable;
}

}  // namespace melvane
