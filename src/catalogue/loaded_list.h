// SPDX-License-Identifier: MIT
// The names read from an existing playlist, whose songs start out tagged.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "catalogue/name_table.h"

namespace melvane {

// As many lines as the writer can produce, so that every file written loads back whole.
inline constexpr int LoadedCapacity = 1000;

struct LoadedList : NameTable<LoadedCapacity> {
  int loadedCount = 0;
  bool playlistLoaded = false;  // once a playlist was read

  // Names 1 to loadedCount.
  std::span<const std::string> loadedNames() const noexcept { return first(loadedCount); }
};

// Whether one of the loaded names equals the name exactly.
bool isLoaded(const LoadedList& loaded, std::string_view songName) noexcept;

}  // namespace melvane
