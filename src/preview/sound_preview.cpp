// SPDX-License-Identifier: MIT
#include "preview/sound_preview.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/name_lookup.h"
#include "preview/run_order.h"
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
  run_.reset();
  // A song that has ended meanwhile no longer plays, whatever its news was.
  if (player_.playing()) player_.reap();
  if (player_.playing() && name == playing_) {
    player_.stop();
    return {};
  }
  return play(name);
}

PreviewStatus SoundPreview::playTagged(const SongList& songs, std::size_t from) {
  run_ = Run{.songs = &songs};
  return playRunFrom(firstOfRun(songs, from));
}

PreviewStatus SoundPreview::play(std::string_view name) {
  player_.stop();
  playing_ = name;
  const PlayStatus status = start(name);
  if (status != PlayStatus::Playing) return statusOf(status, name);
  // The first sound comes a few milliseconds after the start: the clock counts from here.
  clock_.start(now_());
  told_ = playingNow();
  return told_;
}

PreviewStatus SoundPreview::playRunFrom(std::optional<std::size_t> song) {
  if (!run_) return {};
  Run& run = *run_;
  for (; song; song = nextOfRun(*run.songs, *song)) {
    run.song = *song;
    PreviewStatus status = play(run.songs->name(*song));
    if (!status.bell) return status;
    run.refusal = std::move(status);
  }
  PreviewStatus last = run.played ? PreviewStatus{} : run.refusal.value_or(PreviewStatus{});
  run_.reset();
  return last;
}

std::optional<PreviewStatus> SoundPreview::tagsChanged() {
  if (!run_ || !player_.playing()) return std::nullopt;
  return news();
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

PreviewStatus SoundPreview::playingNow() const {
  return {rowOfTime(), false, lackingLine(player_.missing())};
}

std::string SoundPreview::rowOfTime() const {
  const std::chrono::seconds played = clock_.played(now_());
  const auto length = player_.length();
  std::optional<RunPlace> place;
  if (run_) place = placeInRun(*run_->songs, run_->song);
  if (!length) return playingLine(playing_, played, std::nullopt, place);
  // A player slower than the clock (a busy machine) has not played more than the song.
  const auto whole = std::chrono::floor<std::chrono::seconds>(*length);
  return playingLine(playing_, std::min(played, whole), whole, place);
}

Watch SoundPreview::watch() const {
  if (!player_.playing()) return {};
  return {Descriptor(player_.channel()), clock_.nextSecond(now_())};
}

std::optional<PreviewStatus> SoundPreview::news() {
  if (!player_.playing()) return std::nullopt;
  if (const auto ended = player_.reap()) {
    if (!run_) return statusOf(*ended, playing_);
    if (*ended == PlayStatus::Finished) {
      run_->played = true;
    } else {
      run_->refusal = statusOf(*ended, playing_);
    }
    return playRunFrom(nextOfRun(*run_->songs, run_->song));
  }
  PreviewStatus now = playingNow();
  if (now == told_) return std::nullopt;
  told_ = now;
  return now;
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
  run_.reset();
  player_.stop();
}

}  // namespace melvane
