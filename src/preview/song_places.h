// SPDX-License-Identifier: MIT
// Where the songs of the grid and their instrument bank are: what playing a song and measuring
// the tagged ones both look up.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/dos_drive.h"

namespace melvane {

struct SongPlaces {
  const DosDrive& drive;
  std::string searchPath;  // where the songs were found: "", or ending in "\" or ":"
  // The host path of the songs' instrument bank, looked for at each song; none when there is none.
  std::function<std::optional<std::string>()> bank;

  // The DOS path of a song of the grid, which holds the song's DOS name less its ".ROL".
  std::string dosPathOf(std::string_view name) const {
    return searchPath + std::string(name) + ".ROL";
  }
  // The bank's host path, if there is one.
  std::optional<std::string> bankPath() const { return bank ? bank() : std::nullopt; }
};

}  // namespace melvane
