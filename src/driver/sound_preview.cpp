// SPDX-License-Identifier: MIT
#include "driver/sound_preview.h"

#include <utility>

#include "files/name_lookup.h"
#include "sound/play_status.h"

namespace melvane {

namespace {

PreviewStatus statusOf(PlayStatus status, std::string_view name) {
  return {statusLine(status, name), ringsBell(status)};
}

}  // namespace

SoundPreview::SoundPreview(const DosDrive& drive, std::string searchPath, std::string player,
                           std::vector<std::string> sharedBankDirectories)
    : drive_(drive),
      searchPath_(std::move(searchPath)),
      sharedBankDirectories_(std::move(sharedBankDirectories)),
      player_(std::move(player)) {}

PreviewStatus SoundPreview::toggle(std::string_view name) {
  // A song that has ended meanwhile no longer plays, whatever its news was.
  if (player_.playing()) player_.reap();
  if (player_.playing() && name == playing_) {
    player_.stop();
    return {};
  }
  player_.stop();
  playing_ = name;
  return statusOf(start(name), name);
}

PlayStatus SoundPreview::start(std::string_view name) {
  if (!player_.available()) return PlayStatus::NoSound;
  // The grid holds the song's DOS name less its ".ROL", as the search gave it.
  const auto song = existingHostFile(searchPath_ + std::string(name) + ".ROL", drive_);
  if (!song) return PlayStatus::NotPlayable;  // gone since the search
  const auto bank = findBank(drive_, searchPath_, sharedBankDirectories_);
  if (!bank) return PlayStatus::NoBank;
  return player_.start(*song, *bank);
}

Watch SoundPreview::watch() const {
  return {player_.channel(), std::nullopt};
}

std::optional<PreviewStatus> SoundPreview::news() {
  if (!player_.playing()) return std::nullopt;
  const auto ended = player_.reap();
  if (!ended) return std::nullopt;
  return statusOf(*ended, playing_);
}

void SoundPreview::stop() noexcept {
  player_.stop();
}

}  // namespace melvane
