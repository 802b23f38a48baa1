// SPDX-License-Identifier: MIT
// The names read from an existing playlist, whose songs start out tagged.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace melvane {

// As many lines as the writer can produce, so that every file written loads back whole.
inline constexpr int LoadedCapacity = 1000;

struct LoadedList {
  std::array<std::string, LoadedCapacity + 1> slots{};  // slots 1 to 1000; slot 0 unused
  int loadedCount = 0;
  bool playlistLoaded = false;  // once a playlist was read
};

// Whether a slot from 1 to loadedCount equals the name exactly.
bool isLoaded(const LoadedList& loaded, std::string_view songName) noexcept;

}  // namespace melvane
