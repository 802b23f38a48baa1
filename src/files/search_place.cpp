// SPDX-License-Identifier: MIT
#include "files/search_place.h"

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "files/normalise_name.h"

namespace melvane {

// Normalises before splitting, so that a directory typed with a final separator gets "*.*" as its
// pattern: "\SONGS\" becomes "C:\SONGS\*.*", looked up in SONGS.
SearchPlace searchPlaceOf(std::string_view pattern, const DosDrive& drive,
                          const std::source_location& where) {
  std::string normalised = normaliseName(pattern, drive, where);
  if (isSeparator(normalised.back())) normalised += "*.*";
  const NameParts parts = partsOf(normalised);
  return {hostDirectoryOf(drive, parts.directory, where), std::string(parts.last)};
}

}  // namespace melvane
