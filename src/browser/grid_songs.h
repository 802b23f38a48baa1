// SPDX-License-Identifier: MIT
// The grid's songs as a run of the tagged songs sees them: in page order, each with its tag as
// the grid holds it at the moment asked.
#pragma once

#include <cstddef>
#include <string_view>

#include "browser/find_line.h"
#include "catalogue/page_grid.h"
#include "preview/song_preview.h"

namespace melvane {

class GridSongs final : public SongList {
 public:
  // Both must outlive it.
  GridSongs(const PageGrid& grid, const SongOrder& order) noexcept : grid_(grid), order_(order) {}

  std::size_t size() const noexcept override { return order_.size(); }
  std::string_view name(std::size_t song) const noexcept override { return order_[song].name; }
  bool tagged(std::size_t song) const noexcept override {
    const SongPlace& place = order_[song].place;
    return grid_.at(place.page, place.column, place.row).tagFlag;
  }

 private:
  const PageGrid& grid_;
  const SongOrder& order_;
};

}  // namespace melvane
