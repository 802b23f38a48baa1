// SPDX-License-Identifier: MIT
// The player process, from the fork to its end, and what its end means to the program.
#pragma once

#include <sys/types.h>

#include <string>

#include "sound/play_status.h"

namespace melvane {

// The player's exit statuses, as in <sysexits.h>: apart from the 1 that a sanitizer's report or
// a library's exit(1) gives, which the program takes for a damaged song too.
enum class PlayerExit : int { Finished = 0, NotPlayable = 65, NoBank = 66, NoDevice = 69 };

// Run in the child just forked, with every signal blocked by the parent, whose process is
// `parent`: takes every signal back to its default, ends with the parent, leaves the terminal
// alone, plays the song and ends the process with a PlayerExit.
[[noreturn]] void runPlayer(const std::string& song, const std::string& bank, pid_t parent);

// How a song ended, from the player's wait status. A signal means the player crashed or was
// killed by someone else than the program (its own stop() reaps the child itself).
PlayStatus statusOfPlayer(int waitStatus) noexcept;

}  // namespace melvane
