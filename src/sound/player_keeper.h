// SPDX-License-Identifier: MIT
#pragma once

#include "sound/player_exit.h"

namespace melvane {

// What the program tells the player's keeper, a byte each; the pipe's end tells it to end all.
inline constexpr char StopRequest = 'S';
inline constexpr char ContinueRequest = 'C';
// Where the keeper holds its end of the program's pipe (the channel is at PlayerChannel).
inline constexpr int KeeperPipe = PlayerChannel + 1;

// Run in the child just forked, with every signal blocked by the program: it becomes the
// player's keeper, a child subreaper that starts the player (argv, as for execv), stops and
// continues its group as the program asks on `keeperPipe`, and once the player has ended or the
// program has let go of that pipe (the program ended, however) ends all that is left, setsid
// children included, and then itself, as the player ended. Only calls that are safe after a
// fork.
[[noreturn]] void becomeKeeper(char* const* argv, int channel, int keeperPipe) noexcept;

}  // namespace melvane
