// SPDX-License-Identifier: MIT
#include "preview/run_order.h"

namespace melvane {

namespace {

// The first tagged song from `from` on, up to the end of the page order.
std::optional<std::size_t> firstTaggedFrom(const SongList& songs, std::size_t from) noexcept {
  for (std::size_t song = from; song < songs.size(); ++song) {
    if (songs.tagged(song)) return song;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> firstOfRun(const SongList& songs, std::size_t cursor) noexcept {
  if (const auto song = firstTaggedFrom(songs, cursor)) return song;
  return firstTaggedFrom(songs, 0);
}

std::optional<std::size_t> nextOfRun(const SongList& songs, std::size_t ended) noexcept {
  return firstTaggedFrom(songs, ended + 1);
}

std::optional<RunPlace> placeInRun(const SongList& songs, std::size_t song) noexcept {
  if (song >= songs.size() || !songs.tagged(song)) return std::nullopt;
  RunPlace place;
  for (std::size_t other = 0; other < songs.size(); ++other) {
    if (!songs.tagged(other)) continue;
    ++place.of;
    if (other <= song) ++place.number;
  }
  return place;
}

}  // namespace melvane
