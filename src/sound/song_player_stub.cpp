// SPDX-License-Identifier: MIT
// The song preview of a build without sound: every song is refused at once.
#include "sound/song_player.h"

namespace melvane {

bool soundBuiltIn() noexcept {
  return false;
}

SongPlayer::~SongPlayer() {
  stop();
}

PlayStatus SongPlayer::start(const std::string&, const std::string&) {
  return PlayStatus::NoSound;
}

void SongPlayer::stop() noexcept {}

std::optional<PlayStatus> SongPlayer::reap() noexcept {
  return std::nullopt;
}

}  // namespace melvane
