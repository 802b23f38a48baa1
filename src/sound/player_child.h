// SPDX-License-Identifier: MIT
// The player process's work: the song read, rendered and played to the end.
#pragma once

#include <string>

#include "sound/player_exit.h"

namespace melvane {

// Plays the song at the host path `song` with the instrument bank at the host path `bank`
// (empty when there is none) on ALSA's default device, and tells how it ended.
PlayerExit playSong(const std::string& song, const std::string& bank) noexcept;

}  // namespace melvane
