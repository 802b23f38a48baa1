// SPDX-License-Identifier: MIT
#include "preview/sound_preview.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/name_lookup.h"
#include "preview/run_order.h"
#include "preview/status_words.h"

namespace melvane {

// Plays one song or a run of tagged ones through player_, and makes rows 24 and 25 from the
// player's state, clock_ and the line of lengths_. toggle() and playTagged() both start songs
// through play(); news(), asked when the wait for watch() wakes, reaps an ended song and moves a
// run on. run_ is set only while a run is on. told_ holds the last rows made for a playing song,
// so that news() speaks of it only when they differ.
SoundPreview::SoundPreview(SongPlaces places, std::string player, Now now)
    : places_(std::move(places)),
      now_(std::move(now)),
      player_(player),
      lengths_(places_, std::move(player), now_) {}

PreviewStatus SoundPreview::toggle(std::string_view name) {
  run_.reset();
  // A song that has ended meanwhile no longer plays, whatever its news was.
  if (player_.playing()) player_.reap();
  // A song reaped just above no longer counts as playing, so the same name starts it again.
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

PreviewStatus SoundPreview::refusalOf(PlayStatus status, std::string_view name) const {
  const std::string reason =
      status == PlayStatus::CannotStart ? player_.notStartedReason() : std::string();
  return {statusLine(status, name, reason), ringsBell(status)};
}

PreviewStatus SoundPreview::play(std::string_view name) {
  player_.stop();
  playing_ = name;
  const PlayStatus status = start(name);
  if (status != PlayStatus::Playing) return refusalOf(status, name);
  // The first sound comes a few milliseconds after the start: the clock counts from here.
  clock_.start(now_());
  // Needs playing_ set and the clock started, as the row is made from both.
  told_ = playingNow();
  return told_;
}

// Tries the songs from `song` on until one starts, passing over those whose status rings the bell.
// If songs 2 and 5 refuse and 7 plays, only the rows of 7 are returned.
PreviewStatus SoundPreview::playRunFrom(std::optional<std::size_t> song) {
  if (!run_) return {};
  Run& run = *run_;
  for (; song; song = nextOfRun(*run.songs, *song)) {
    run.song = *song;
    PreviewStatus status = play(run.songs->name(*song));
    if (!status.bell) return status;
    run.refusal = std::move(status);
  }
  // With no song left, the last refusal is told only if no song of the run played to its end.
  PreviewStatus last = run.played ? PreviewStatus{} : run.refusal.value_or(PreviewStatus{});
  run_.reset();
  return last;
}

// Only a changed row comes back, as when "2 of 5" becomes "2 of 6".
std::optional<PreviewStatus> SoundPreview::tagsChanged() {
  if (!run_ || !player_.playing()) return std::nullopt;
  return news();
}

// The first thing lacking decides the refusal: sound, then the song's file, then the bank.
PlayStatus SoundPreview::start(std::string_view name) {
  if (!player_.available()) return PlayStatus::NoSound;
  const auto song = existingHostFile(places_.dosPathOf(name), places_.drive);
  if (!song) return PlayStatus::NotPlayable;  // gone since the search
  const auto bank = places_.bankPath();
  if (!bank) return PlayStatus::NoBank;
  return player_.start(*song, *bank);
}

PreviewStatus SoundPreview::playingNow() const {
  return overlaid({rowOfTime(), false, lackingLine(player_.missing())});
}

PreviewStatus SoundPreview::overlaid(PreviewStatus status) const {
  // A refusal is news of its own.
  const std::optional<std::string>& line = lengths_.line();
  if (!line || status.bell) return status;
  status.line = *line;
  status.untilKey = true;
  return status;
}

std::optional<PreviewStatus> SoundPreview::measureTagged(const SongList& songs) {
  if (!lengths_.measure(songs)) return std::nullopt;
  return rowsAnew();
}

std::optional<PreviewStatus> SoundPreview::keyCame() {
  if (!lengths_.keyCame()) return std::nullopt;
  return rowsAnew();
}

// With no song playing, the rows are blank but for the line of lengths_.
PreviewStatus SoundPreview::rowsAnew() {
  if (!player_.playing()) return overlaid({});
  told_ = playingNow();
  return told_;
}

std::string SoundPreview::rowOfTime() const {
  const std::chrono::seconds played = clock_.played(now_());
  const auto length = player_.length();
  std::optional<RunPlace> place;
  if (run_) place = placeInRun(*run_->songs, run_->song);
  if (!length) return playingLine(playing_, played, std::nullopt, place);
  // A player slower than the clock (a busy machine) has not played more than the song.
  const auto whole = std::chrono::floor<std::chrono::seconds>(*length);
  // For a length of 125.7 s, a clock at 127 s still shows 125.
  return playingLine(playing_, std::min(played, whole), whole, place);
}

Watch SoundPreview::watch() const {
  Watch watch;
  if (player_.playing()) {
    const WaitClock::time_point now = now_();
    watch.readable.emplace_back(player_.channel());
    watch.until = earlierOf(clock_.nextSecond(now), lookAgainOf(player_, now));
  }
  // Both channels at once: neither is looked at but when it wakes the wait.
  lengths_.addTo(watch);
  return watch;
}

std::optional<PreviewStatus> SoundPreview::news() {
  // Asked before the song, whose rows then already carry a new line of lengths_.
  const bool measured = lengths_.news();
  if (player_.playing()) {
    if (auto song = songNews()) return overlaid(std::move(*song));
  }
  if (!measured) return std::nullopt;
  return rowsAnew();
}

std::optional<PreviewStatus> SoundPreview::songNews() {
  if (const auto ended = player_.reap()) {
    // Outside a run the ending itself makes the row, Finished included.
    if (!run_) return refusalOf(*ended, playing_);
    if (*ended == PlayStatus::Finished) {
      run_->played = true;
    } else {
      run_->refusal = refusalOf(*ended, playing_);
    }
    return playRunFrom(nextOfRun(*run_->songs, run_->song));
  }
  PreviewStatus now = playingNow();
  if (now == told_) return std::nullopt;
  told_ = now;
  return now;
}

// The clock halts with the song: 40 s played before a stop of a minute are still 40 s after it.
void SoundPreview::beforeStop() noexcept {
  player_.pause();
  lengths_.pause();
  clock_.pause(now_());
}

void SoundPreview::afterContinue() noexcept {
  clock_.resume(now_());
  player_.resume();
  lengths_.resume();
}

void SoundPreview::stop() noexcept {
  // Drops the pointer to the caller's songs, which need not outlive this call.
  run_.reset();
  player_.stop();
  lengths_.stop();
}

}  // namespace melvane
