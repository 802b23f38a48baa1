// SPDX-License-Identifier: MIT
// Which song a find goes to: the songs in page order, where the search starts and the text.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace melvane {

// Where a song stands in the grid.
struct SongPlace {
  int page = 1;
  int column = 1;
  int row = 1;
  friend bool operator==(const SongPlace&, const SongPlace&) = default;
};

// A song of the grid: its name, which the grid's cell holds, and where it stands.
struct PlacedSong {
  std::string_view name;
  SongPlace place;
};

// Whether the name holds the text anywhere, letters a to z compared in capitals. Every name
// holds the empty text.
bool nameHolds(std::string_view name, std::string_view text) noexcept;

// The first song from `origin` (that one included) round past the last song to the first whose
// name holds the text; none when no name holds it, or when there are no songs.
std::optional<std::size_t> findSong(std::span<const PlacedSong> songs, std::size_t origin,
                                    std::string_view text) noexcept;

// The first song after `current`, round past the last, whose name holds the text; none when no
// other song's name holds it.
std::optional<std::size_t> findNextSong(std::span<const PlacedSong> songs, std::size_t current,
                                        std::string_view text) noexcept;

}  // namespace melvane
