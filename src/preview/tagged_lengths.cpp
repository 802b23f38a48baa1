// SPDX-License-Identifier: MIT
#include "preview/tagged_lengths.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "files/file_stamp.h"
#include "files/name_lookup.h"
#include "preview/status_words.h"

namespace melvane {

namespace {

using namespace std::chrono_literals;

// Row 24 tells of the measuring only once it has taken this long: most answers come sooner.
constexpr auto MeasuringUnseen = 200ms;
// The songs' paths one measuring player is given, in bytes at most (and one song more): far
// within what the system lets a program's arguments take.
constexpr std::size_t MeasuredAtOnce = std::size_t{64} * 1024;
// How many measuring players killed from outside on one song make it one that cannot be played.
constexpr int MostPlayersEnded = 2;

}  // namespace

std::optional<WaitClock::time_point> earlierOf(std::optional<WaitClock::time_point> one,
                                               std::optional<WaitClock::time_point> other) {
  if (!one) return other;
  if (!other) return one;
  return std::min(*one, *other);
}

std::optional<WaitClock::time_point> lookAgainOf(const SongPlayer& player,
                                                 WaitClock::time_point now) {
  const auto at = player.lookAgainAt();
  if (!at) return std::nullopt;
  // The player's time is the system's steady clock; the preview's may be a test's.
  return now + std::max(WaitClock::duration::zero(), *at - std::chrono::steady_clock::now());
}

TaggedLengths::TaggedLengths(const SongPlaces& places, std::string player, const Now& now)
    : places_(places), now_(now), measurer_(std::move(player)) {}

bool TaggedLengths::measure(const SongList& songs) {
  stop();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (songs.tagged(i)) names.push_back(places_.dosPathOf(songs.name(i)));
  }
  const auto bank = places_.bankPath();
  const auto bankStamp = bank ? fileStamp(*bank) : std::nullopt;
  Measuring measuring;
  const auto paths = existingHostFiles(names, places_.drive);
  for (const auto& path : paths) {
    Song song;
    const auto stamp = path ? fileStamp(*path) : std::nullopt;
    if (path && stamp && bank && bankStamp && measurer_.available()) {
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
    return false;
  }
  answer(measuring);
  return true;
}

bool TaggedLengths::measureRest(Measuring& measuring) {
  measuring.asked.clear();
  measuring.told = 0;
  std::vector<std::string> paths;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < measuring.songs.size() && bytes < MeasuredAtOnce; ++i) {
    const Song& song = measuring.songs[i];
    if (song.found) continue;
    measuring.asked.push_back(i);
    paths.push_back(song.files.song);
    bytes += song.files.song.size() + 1;
  }
  if (paths.empty()) return false;
  const std::string bank = measuring.songs[measuring.asked.front()].files.bank;
  if (measurer_.measure(bank, paths) == PlayStatus::Playing) return true;
  // No player can be started: none of them can be measured.
  for (const std::size_t i : measuring.asked) measuring.songs[i].found = LengthCache::Length{};
  return false;
}

void TaggedLengths::takeTold(Measuring& measuring) {
  // Copied: the player's lengths are replaced when it is started again.
  const std::size_t count = std::min(measurer_.measured().size(), measuring.asked.size());
  for (; measuring.told < count; ++measuring.told) {
    Song& song = measuring.songs[measuring.asked[measuring.told]];
    // A song written while it was measured may have been read half written: its length is not
    // known, nor kept.
    if (fileStamp(song.files.song) != song.files.songStamp) {
      song.found = LengthCache::Length{};
      continue;
    }
    const LengthCache::Length length = measurer_.measured()[measuring.told];
    song.found = length;
    lengths_.keep(song.files, length);
  }
}

bool TaggedLengths::endedEarly(Measuring& measuring, PlayStatus ended) {
  Song& song = measuring.songs[measuring.asked[measuring.told]];
  if (measurer_.killedFromOutside()) {
    // No fault of the song's, most likely: it is measured again, unless it was on it again.
    if (++song.playersEnded >= MostPlayersEnded) song.found = LengthCache::Length{};
    return true;
  }
  if (ended == PlayStatus::NotPlayable || ended == PlayStatus::Finished) {
    // It stopped the player (a crash, most likely), and would stop the next one too.
    song.found = LengthCache::Length{};
    lengths_.keep(song.files, LengthCache::Length{});
    return true;
  }
  // A player that cannot run measures none.
  for (std::size_t i = measuring.told; i < measuring.asked.size(); ++i) {
    measuring.songs[measuring.asked[i]].found = LengthCache::Length{};
  }
  return false;
}

bool TaggedLengths::news() {
  if (!measuring_) return false;
  Measuring& measuring = *measuring_;
  const auto ended = measurer_.reap();
  takeTold(measuring);
  const bool allTold = measuring.told == measuring.asked.size();
  if (ended || allTold) {
    const bool goesOn = (allTold || endedEarly(measuring, *ended)) && measureRest(measuring);
    if (!goesOn) {
      answer(measuring);
      return true;
    }
  }
  if (now_() < measuring.showFrom) return false;
  std::size_t found = 0;
  for (const Song& song : measuring.songs) found += song.found ? 1 : 0;
  std::string line = measuringLine(found, measuring.songs.size());
  if (line == line_) return false;
  line_ = std::move(line);
  return true;
}

void TaggedLengths::answer(const Measuring& measuring) {
  measurer_.stop();
  std::chrono::milliseconds total{0};
  std::size_t unknown = 0;
  for (const Song& song : measuring.songs) {
    if (song.found && *song.found) {
      total += **song.found;
    } else {
      ++unknown;
    }
  }
  line_ = taggedLengthLine(measuring.songs.size(), total, unknown);
  measuring_.reset();
}

bool TaggedLengths::keyCame() {
  measurer_.stop();
  measuring_.reset();
  return std::exchange(line_, std::nullopt).has_value();
}

void TaggedLengths::stop() noexcept {
  measurer_.stop();
  measuring_.reset();
  line_.reset();
}

void TaggedLengths::addTo(Watch& watch) const {
  if (!measuring_) return;
  watch.readable.emplace_back(measurer_.channel());
  const WaitClock::time_point now = now_();
  if (!line_) watch.until = earlierOf(watch.until, measuring_->showFrom);
  watch.until = earlierOf(watch.until, lookAgainOf(measurer_, now));
}

}  // namespace melvane
