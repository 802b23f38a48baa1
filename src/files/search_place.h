// SPDX-License-Identifier: MIT
// Where a search pattern looks: the host directory it names and the pattern for that directory.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "files/dos_drive.h"

namespace melvane {

struct SearchPlace {
  std::optional<std::string> directory;  // nothing when a component names no entry
  std::string pattern;                   // "*.*" for a name that ends in a separator
};

// The normalised pattern taken apart and its directory looked up; the failure of a pattern that
// is refused or of a directory on the way that cannot be searched.
SearchPlace searchPlaceOf(std::string_view pattern, const DosDrive& drive,
                          const std::source_location& where);

}  // namespace melvane
