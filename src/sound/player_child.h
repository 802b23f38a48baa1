// SPDX-License-Identifier: MIT
// The player process's work: the song read, rendered and played to the end.
#pragma once

#include <string>
#include <vector>

#include "sound/player_exit.h"

namespace melvane {

// Plays the song at the host path `song` with the instrument bank at the host path `bank`
// (empty when there is none) on ALSA's default device, and tells how it ended.
PlayerExit playSong(const std::string& song, const std::string& bank) noexcept;

// Measures the songs at the host paths `songs`, in turn, with the instrument bank at the host
// path `bank` (empty when there is none), on a silent chip alone: no sound device is opened.
// Each length is told on the channel as soon as it is found (measuredRecord); Finished once all
// are told.
PlayerExit measureSongs(const std::string& bank, const std::vector<std::string>& songs) noexcept;

}  // namespace melvane
