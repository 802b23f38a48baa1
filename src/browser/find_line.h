// SPDX-License-Identifier: MIT
// The find line on row 24: "/" opens it, the text typed there takes the cursor to the first song
// whose name holds it, Enter keeps the place and Esc goes back; "n" finds the next one after.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/find_song.h"
#include "catalogue/page_grid.h"
#include "console/keys.h"

namespace melvane {

// The songs of the grid in page order (pages, then rows, then columns), empty cells left out.
using SongOrder = std::vector<PlacedSong>;
SongOrder songOrderOf(const PageGrid& grid);
// The song at that place in the order; the first when none is there.
std::size_t songAt(const SongOrder& songs, SongPlace place) noexcept;

inline constexpr std::string_view FindPrompt = "Find: ";
inline constexpr std::size_t FindTextLimit = 20;

class FindLine {
 public:
  // What a key of the line asks of the browser.
  struct Step {
    std::optional<std::size_t> moveTo;  // the song, in page order, the cursor is to go to
    bool bell = false;
  };

  bool isOpen() const noexcept { return open_; }
  // Opens the line with no text, the search starting at the song the cursor stands on.
  void open(std::size_t origin);
  // A key while the line is open: typing, Backspace, Enter or Esc; any other rings the bell.
  Step key(Key key, const SongOrder& songs);
  // "n": the next song after `current` whose name holds the last text found; none (the bell)
  // when no other does or nothing has been found yet.
  std::optional<std::size_t> next(const SongOrder& songs, std::size_t current) const;

  // Row 24's text while the line is open, and the column of the visible cursor after it.
  std::string text() const;
  int cursorColumn() const noexcept;

 private:
  Step find(const SongOrder& songs);

  bool open_ = false;
  std::string typed_;
  std::size_t origin_ = 0;
  std::string matched_;    // the last text of this line that found a song
  std::string lastFound_;  // what "n" looks for: the text found by the last line left by Enter
};

}  // namespace melvane
