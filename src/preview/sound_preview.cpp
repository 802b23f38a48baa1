// SPDX-License-Identifier: MIT
#include "preview/sound_preview.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/file_stamp.h"
#include "files/name_lookup.h"
#include "preview/run_order.h"
#include "preview/status_words.h"

namespace melvane {

namespace {

using namespace std::chrono_literals;

PreviewStatus statusOf(PlayStatus status, std::string_view name) {
  return {statusLine(status, name), ringsBell(status)};
}

// Row 24 tells of the measuring only once it has taken this long: most answers come sooner.
constexpr auto MeasuringUnseen = 200ms;
// The songs' paths one measuring player is given, in bytes at most (and one song more): far
// within what the system lets a program's arguments take.
constexpr std::size_t MeasuredAtOnce = std::size_t{64} * 1024;
// How often the song's channel is looked at while the wait watches the measuring's.
constexpr auto SongLook = 10ms;

}  // namespace

SoundPreview::SoundPreview(SongPlaces places, std::string player, Now now)
    : places_(std::move(places)),
      now_(std::move(now)),
      player_(player),
      measurer_(std::move(player)) {}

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

std::string SoundPreview::dosPathOf(std::string_view name) const {
  // The grid holds the song's DOS name less its ".ROL", as the search gave it.
  return places_.searchPath + std::string(name) + ".ROL";
}

std::optional<std::string> SoundPreview::bankPath() const {
  return places_.bank ? places_.bank() : std::nullopt;
}

PlayStatus SoundPreview::start(std::string_view name) {
  if (!player_.available()) return PlayStatus::NoSound;
  const auto song = existingHostFile(dosPathOf(name), places_.drive);
  if (!song) return PlayStatus::NotPlayable;  // gone since the search
  const auto bank = bankPath();
  if (!bank) return PlayStatus::NoBank;
  return player_.start(*song, *bank);
}

PreviewStatus SoundPreview::playingNow() const {
  return overlaid({rowOfTime(), false, lackingLine(player_.missing())});
}

PreviewStatus SoundPreview::overlaid(PreviewStatus status) const {
  // A refusal is news of its own.
  if (!measureLine_ || status.bell) return status;
  status.line = *measureLine_;
  status.untilKey = true;
  return status;
}

std::optional<PreviewStatus> SoundPreview::measureTagged(const SongList& songs) {
  measurer_.stop();
  measuring_.reset();
  measureLine_.reset();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (songs.tagged(i)) names.push_back(dosPathOf(songs.name(i)));
  }
  const auto bank = bankPath();
  const auto bankStamp = bank ? fileStamp(*bank) : std::nullopt;
  Measuring measuring;
  const auto paths = existingHostFiles(names, places_.drive);
  for (const auto& path : paths) {
    Measuring::Song song;
    const auto stamp = path ? fileStamp(*path) : std::nullopt;
    if (path && stamp && bank && bankStamp && player_.available()) {
      song.files = MeasuredFiles{*path, *stamp, *bank, *bankStamp};
      song.found = lengths_.find(song.files);
    } else {
      song.found = LengthCache::Length{};  // gone, without a bank or without a player
    }
    measuring.songs.push_back(std::move(song));
  }
  measuring.showFrom = now_() + MeasuringUnseen;
  if (measureRest(measuring)) {
    measuring_ = std::move(measuring);
    return std::nullopt;
  }
  answer(measuring);
  return rowsAnew();
}

bool SoundPreview::measureRest(Measuring& measuring) {
  measuring.asked.clear();
  measuring.told = 0;
  std::vector<std::string> paths;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < measuring.songs.size() && bytes < MeasuredAtOnce; ++i) {
    const Measuring::Song& song = measuring.songs[i];
    if (song.found) continue;
    measuring.asked.push_back(i);
    paths.push_back(song.files.song);
    bytes += song.files.song.size() + 1;
  }
  if (paths.empty()) return false;
  if (measurer_.measure(measuring.songs[measuring.asked.front()].files.bank, paths) ==
      PlayStatus::Playing) {
    return true;
  }
  // No player can be started: none of them can be measured.
  for (const std::size_t i : measuring.asked) measuring.songs[i].found = LengthCache::Length{};
  return false;
}

bool SoundPreview::measureNews() {
  if (!measuring_) return false;
  Measuring& measuring = *measuring_;
  const auto ended = measurer_.reap();
  const auto& told = measurer_.measured();
  for (; measuring.told < told.size() && measuring.told < measuring.asked.size();
       ++measuring.told) {
    Measuring::Song& song = measuring.songs[measuring.asked[measuring.told]];
    // A song written while it was measured may have been read half written: its length is not
    // known, nor kept.
    if (fileStamp(song.files.song) != song.files.songStamp) {
      song.found = LengthCache::Length{};
      continue;
    }
    const LengthCache::Length length = told[measuring.told];
    song.found = length;
    lengths_.keep(song.files, length);
  }
  const bool allTold = measuring.told == measuring.asked.size();
  if (!allTold && ended) {
    // The song it was on stopped the player (a crash, most likely): the rest go on without it.
    // A player that cannot run measures none.
    const bool crashed = *ended == PlayStatus::NotPlayable || *ended == PlayStatus::Finished;
    if (crashed) {
      Measuring::Song& song = measuring.songs[measuring.asked[measuring.told]];
      song.found = LengthCache::Length{};
      lengths_.keep(song.files, LengthCache::Length{});  // it would stop the next player too
    } else {
      for (std::size_t i = measuring.told; i < measuring.asked.size(); ++i) {
        measuring.songs[measuring.asked[i]].found = LengthCache::Length{};
      }
    }
    if (!crashed || !measureRest(measuring)) {
      answer(measuring);
      return true;
    }
  } else if (allTold && !measureRest(measuring)) {
    answer(measuring);
    return true;
  }
  if (now_() < measuring.showFrom) return false;
  std::size_t found = 0;
  for (const Measuring::Song& song : measuring.songs) found += song.found ? 1 : 0;
  std::string line = measuringLine(found, measuring.songs.size());
  if (line == measureLine_) return false;
  measureLine_ = std::move(line);
  return true;
}

void SoundPreview::answer(const Measuring& measuring) {
  measurer_.stop();
  std::chrono::milliseconds total{0};
  std::size_t unknown = 0;
  for (const Measuring::Song& song : measuring.songs) {
    if (song.found && *song.found) {
      total += **song.found;
    } else {
      ++unknown;
    }
  }
  measureLine_ = taggedLengthLine(measuring.songs.size(), total, unknown);
  measuring_.reset();
}

std::optional<PreviewStatus> SoundPreview::keyCame() {
  measurer_.stop();
  measuring_.reset();
  if (!std::exchange(measureLine_, std::nullopt)) return std::nullopt;
  return rowsAnew();
}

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
  return playingLine(playing_, std::min(played, whole), whole, place);
}

Watch SoundPreview::watch() const {
  const bool playing = player_.playing();
  const WaitClock::time_point nextSecond = clock_.nextSecond(now_());
  if (!measuring_) {
    if (!playing) return {};
    return {Descriptor(player_.channel()), nextSecond};
  }
  Watch both{Descriptor(measurer_.channel()), std::nullopt};
  if (!measureLine_) both.until = measuring_->showFrom;
  if (playing) {
    const auto look = std::min(nextSecond, now_() + SongLook);
    both.until = both.until ? std::min(*both.until, look) : look;
  }
  return both;
}

std::optional<PreviewStatus> SoundPreview::news() {
  const bool measured = measureNews();
  if (player_.playing()) {
    if (auto song = songNews()) return overlaid(std::move(*song));
  }
  if (!measured) return std::nullopt;
  return rowsAnew();
}

std::optional<PreviewStatus> SoundPreview::songNews() {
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
  measurer_.pause();
  clock_.pause(now_());
}

void SoundPreview::afterContinue() noexcept {
  clock_.resume(now_());
  player_.resume();
  measurer_.resume();
}

void SoundPreview::stop() noexcept {
  run_.reset();
  player_.stop();
  measurer_.stop();
  measuring_.reset();
  measureLine_.reset();
}

}  // namespace melvane
