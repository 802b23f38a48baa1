// SPDX-License-Identifier: MIT
#include "preview/sound_preview.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/name_lookup.h"
#include "preview/status_words.h"

namespace melvane {

namespace {

PreviewStatus statusOf(PlayStatus status, std::string_view name) {
  return {statusLine(status, name), ringsBell(status)};
}

}  // namespace

SoundPreview::SoundPreview(SongPlaces places, std::string player, Now now)
    : places_(std::move(places)), now_(std::move(now)), player_(std::move(player)) {}

PreviewStatus SoundPreview::toggle(std::string_view name) {
  // A song that has ended meanwhile no longer plays, whatever its news was.
  if (player_.playing()) player_.reap();
  if (player_.playing() && name == playing_) {
    player_.stop();
    return {};
  }
  player_.stop();
  playing_ = name;
  const PlayStatus status = start(name);
  if (status != PlayStatus::Playing) return statusOf(status, name);
  // The first sound comes a few milliseconds after the start: the clock counts from here.
  clock_.start(now_());
  told_ = playingNow();
  return {told_, false};
}

PlayStatus SoundPreview::start(std::string_view name) {
  if (!player_.available()) return PlayStatus::NoSound;
  // The grid holds the song's DOS name less its ".ROL", as the search gave it.
  const auto song =
      existingHostFile(places_.searchPath + std::string(name) + ".ROL", places_.drive);
  if (!song) return PlayStatus::NotPlayable;  // gone since the search
  const auto bank = places_.bank ? places_.bank() : std::nullopt;
  if (!bank) return PlayStatus::NoBank;
  return player_.start(*song, *bank);
}

std::string SoundPreview::playingNow() const {
  const std::chrono::seconds played = clock_.played(now_());
  const auto length = player_.length();
  if (!length) return playingLine(playing_, played, std::nullopt);
  // A player slower than the clock (a busy machine) has not played more than the song.
  const auto whole = std::chrono::floor<std::chrono::seconds>(*length);
  return playingLine(playing_, std::min(played, whole), whole);
}

Watch SoundPreview::watch() const {
  if (!player_.playing()) return {};
  return {player_.channel(), clock_.nextSecond(now_())};
}

std::optional<PreviewStatus> SoundPreview::news() {
  if (!player_.playing()) return std::nullopt;
  if (const auto ended = player_.reap()) return statusOf(*ended, playing_);
  std::string line = playingNow();
  if (line == told_) return std::nullopt;
  told_ = line;
  return PreviewStatus{std::move(line), false};
}

void SoundPreview::beforeStop() noexcept {
  player_.pause();
  clock_.pause(now_());
}

void SoundPreview::afterContinue() noexcept {
  clock_.resume(now_());
  player_.resume();
}

void SoundPreview::stop() noexcept {
  player_.stop();
}

}  // namespace melvane
