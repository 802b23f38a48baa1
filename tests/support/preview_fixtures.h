// SPDX-License-Identifier: MIT
// What the preview's tests share: a list of songs with tags the test sets, and whether every
// child the preview started is gone.
#pragma once

#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/terminal.h"
#include "preview/song_preview.h"

namespace melvane {

// The songs in page order, with tags the test may change while the preview plays them.
struct ListedSongs final : SongList {
  std::vector<std::pair<std::string, bool>> songs;  // name, tagged
  std::size_t size() const noexcept override { return songs.size(); }
  std::string_view name(std::size_t song) const noexcept override { return songs[song].first; }
  bool tagged(std::size_t song) const noexcept override { return songs[song].second; }
};

// Sleeps as the browser's key wait does on what the watch names, no key coming: until one of its
// descriptors is readable, its time or the most given, whichever comes first. Whether a
// descriptor woke it.
inline bool sleepOn(const Watch& watch, std::chrono::milliseconds most) {
  auto timeout = most;
  if (watch.until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*watch.until - WaitClock::now());
    timeout = std::clamp(left, std::chrono::milliseconds(0), most);
  }
  std::vector<pollfd> fds;
  fds.reserve(watch.readable.size());
  for (const Descriptor descriptor : watch.readable)
    fds.push_back({descriptor.number(), POLLIN, 0});
  return ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) > 0;
}

// Whether this process has no child at all, not even one that has ended.
inline bool noChildProcess() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace melvane
