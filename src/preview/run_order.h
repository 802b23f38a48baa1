// SPDX-License-Identifier: MIT
// The order of a run of the tagged songs: the songs in page order, as their tags stand at the
// moment each is asked for, so that a song tagged or untagged while the run plays counts.
#pragma once

#include <cstddef>
#include <optional>

#include "preview/song_preview.h"

namespace melvane {

// Where a run begins: the song at `cursor` when it is tagged, else the first tagged song after
// it, else the first tagged song of all; none when no song is tagged.
std::optional<std::size_t> firstOfRun(const SongList& songs, std::size_t cursor) noexcept;

// The song after `ended`: the first tagged song after it in page order; none after the last.
std::optional<std::size_t> nextOfRun(const SongList& songs, std::size_t ended) noexcept;

// A song's place in the run: "K of N", K the tagged songs up to the song and the song itself, N
// all the tagged songs. A song untagged while it plays has none: the run plays it as a song
// played alone, and the places come back with the next tagged song.
struct RunPlace {
  std::size_t number = 0;
  std::size_t of = 0;
  friend bool operator==(RunPlace, RunPlace) = default;
};
std::optional<RunPlace> placeInRun(const SongList& songs, std::size_t song) noexcept;

}  // namespace melvane
