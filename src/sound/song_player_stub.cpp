// SPDX-License-Identifier: MIT
// The song preview of a build without sound: every song is refused at once.
#include "sound/song_player.h"

#include <utility>

namespace melvane {

// Gives fixed answers and starts no process: start and measure return NoSound whatever their
// arguments, so the other calls can come in any order.
bool soundBuiltIn() noexcept {
  return false;
}

SongPlayer::SongPlayer(std::string player) : player_(std::move(player)) {}

SongPlayer::~SongPlayer() {
  stop();
}

bool SongPlayer::available() const noexcept {
  return false;
}

PlayStatus SongPlayer::start(const std::string&, const std::string&) {
  return PlayStatus::NoSound;
}

PlayStatus SongPlayer::measure(const std::string&, const std::vector<std::string>&) {
  return PlayStatus::NoSound;
}

void SongPlayer::stop() noexcept {}

void SongPlayer::pause() noexcept {}

void SongPlayer::resume() noexcept {}

// Nothing was started, so no end is ever reported; a loop waiting here for a value would not
// finish.
std::optional<PlayStatus> SongPlayer::reap() noexcept {
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> SongPlayer::length() const noexcept {
  return std::nullopt;
}

std::string SongPlayer::notStartedReason() const {
  return {};
}

// 0 stands for no process; kill would take it as the caller's own process group.
pid_t SongPlayer::playerProcess() const {
  return 0;
}

// Static because a reference is returned: all players share this one empty object, which outlives
// them.
const MissingInstruments& SongPlayer::missing() const {
  static const MissingInstruments None;
  return None;
}

}  // namespace melvane
