// SPDX-License-Identifier: MIT
#include "browser/find_line.h"

#include <algorithm>

#include "browser/find_song.h"

namespace melvane {

// Flattens the grid's pages into one list of songs and runs the find line over indices into it.
// Opening the line records where searches start; typing or erasing a character searches again from
// that origin and gives a move or a bell, and Enter stores the matching text that a later next
// looks for. The list holds views of the grid's names, so it must not outlive the grid or a change
// to those names.
std::size_t songAt(const SongOrder& songs, SongPlace place) noexcept {
  const auto found = std::find_if(songs.begin(), songs.end(),
                                  [place](const PlacedSong& song) { return song.place == place; });
  return found == songs.end() ? 0 : static_cast<std::size_t>(found - songs.begin());
}

SongOrder songOrderOf(const PageGrid& grid) {
  SongOrder order;
  for (int page = 1; page <= PageCount; ++page) {
    for (int row = 1; row <= GridRows; ++row) {
      for (int column = 1; column <= GridColumns; ++column) {
        const std::string& name = grid.at(page, column, row).name;
        if (name.empty()) continue;
        order.push_back({name, {page, column, row}});
      }
    }
  }
  return order;
}

void FindLine::open(std::size_t origin) {
  open_ = true;
  typed_.clear();
  matched_.clear();
  origin_ = origin;
}

FindLine::Step FindLine::key(Key key, const SongOrder& songs) {
  if (key.code == keycode::Enter) {
    open_ = false;
    // What is kept is the last text that matched, not all that was typed: if "ab" matched and
    // "abx" did not, "ab" is kept. A line that found nothing leaves the earlier text in place.
    if (!matched_.empty()) lastFound_ = matched_;
    return {};
  }
  if (key.code == keycode::Esc) {
    open_ = false;
    return {origin_, false};
  }
  if (key.code == keycode::Backspace && !typed_.empty()) {
    typed_.pop_back();
    // Erasing the last character searches for the empty text, which the song at the origin holds,
    // so the cursor goes back there and matched_ becomes empty.
    return find(songs);
  }
  if (key.code >= keycode::Space && key.code <= keycode::Tilde && typed_.size() < FindTextLimit) {
    typed_ += static_cast<char>(key.code);
    return find(songs);
  }
  return {std::nullopt, true};
}

FindLine::Step FindLine::find(const SongOrder& songs) {
  const auto found = findSong(songs, origin_, typed_);
  if (!found) return {std::nullopt, true};
  matched_ = typed_;
  return {found, false};
}

std::optional<std::size_t> FindLine::next(const SongOrder& songs, std::size_t current) const {
  if (lastFound_.empty()) return std::nullopt;
  return findNextSong(songs, current, lastFound_);
}

std::string FindLine::text() const {
  return std::string(FindPrompt) + typed_;
}

int FindLine::cursorColumn() const noexcept {
  return static_cast<int>(FindPrompt.size() + typed_.size()) + 1;
}

}  // namespace melvane
