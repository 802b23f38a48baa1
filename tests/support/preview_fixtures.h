// SPDX-License-Identifier: MIT
// What the preview's tests share: a list of songs with tags the test sets, and whether every
// child the preview started is gone.
#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "preview/song_preview.h"

namespace melvane {

// The songs in page order, with tags the test may change while the preview plays them.
struct ListedSongs final : SongList {
  std::vector<std::pair<std::string, bool>> songs;  // name, tagged
  std::size_t size() const noexcept override { return songs.size(); }
  std::string_view name(std::size_t song) const noexcept override { return songs[song].first; }
  bool tagged(std::size_t song) const noexcept override { return songs[song].second; }
};

// Whether this process has no child at all, not even one that has ended.
inline bool noChildProcess() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace melvane
