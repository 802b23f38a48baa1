// SPDX-License-Identifier: MIT
// How the player process ends, and what its end means to the program.
#pragma once

#include "sound/play_status.h"

namespace melvane {

// The player's exit statuses, as in <sysexits.h>: apart from the 1 that a sanitizer's report or
// a library's exit(1) gives, which the program takes for a damaged song too. NotStarted is the
// shell's "cannot run" status: the player could not be started after the fork, or its own
// libraries could not be loaded (the dynamic loader ends with it too).
enum class PlayerExit : int {
  Finished = 0,
  NotPlayable = 65,
  NoBank = 66,
  NoDevice = 69,
  // The player's keeper could not fork it: no process to be had (as <sysexits.h>'s EX_OSERR).
  CannotFork = 71,
  NotStarted = 127,
};

// The descriptor at which the player finds the writing end of its channel to the program. The
// channel's end (the player's last descriptor of it closed) tells the program that it has ended.
inline constexpr int PlayerChannel = 3;

// How a song ended, from the player's wait status. A signal means the player crashed or was
// killed by someone else than the program (its own stop() reaps the child itself).
PlayStatus statusOfPlayer(int waitStatus) noexcept;

// Whether the wait status is that of a player killed from outside: by a signal that is none of
// those a process raises itself (a fault, abort(), seccomp's refusal, its own limits and
// timers), such as the SIGKILL of a system short of memory or a SIGTERM sent by someone.
bool killedFromOutside(int waitStatus) noexcept;

}  // namespace melvane
