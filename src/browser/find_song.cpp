// SPDX-License-Identifier: MIT
#include "browser/find_song.h"

#include <algorithm>

#include "text/text_ops.h"

namespace melvane {

namespace {

// The first of `count` songs from `start` on, round past the last, whose name holds the text.
std::optional<std::size_t> searchFrom(std::span<const PlacedSong> songs, std::size_t start,
                                      std::size_t count, std::string_view text) noexcept {
  // The remainder wraps the search: with 5 songs, start 3 and count 5 it looks at 3, 4, 0, 1, 2.
  // Callers must turn away an empty list.
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t at = (start + step) % songs.size();
    if (nameHolds(songs[at].name, text)) return at;
  }
  return std::nullopt;
}

}  // namespace

bool nameHolds(std::string_view name, std::string_view text) noexcept {
  const auto same = [](char a, char b) { return toCapital(a) == toCapital(b); };
  // An empty text in an empty name makes std::search return the end, just as no match does, so the
  // empty text is tested apart.
  return std::search(name.begin(), name.end(), text.begin(), text.end(), same) != name.end() ||
         text.empty();
}

std::optional<std::size_t> findSong(std::span<const PlacedSong> songs, std::size_t origin,
                                    std::string_view text) noexcept {
  if (songs.empty()) return std::nullopt;
  return searchFrom(songs, origin % songs.size(), songs.size(), text);
}

std::optional<std::size_t> findNextSong(std::span<const PlacedSong> songs, std::size_t current,
                                        std::string_view text) noexcept {
  if (songs.empty()) return std::nullopt;
  // Starting one past current and taking one song fewer leaves current out: with 5 songs and
  // current 4 it looks at 0, 1, 2, 3. A single song gives count 0, so none.
  return searchFrom(songs, (current + 1) % songs.size(), songs.size() - 1, text);
}

}  // namespace melvane
