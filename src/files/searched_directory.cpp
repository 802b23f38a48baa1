// SPDX-License-Identifier: MIT
#include "files/searched_directory.h"

#include <source_location>
#include <string>

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "files/normalise_name.h"
#include "host/host_directory.h"
#include "text/failure.h"

namespace melvane {

SearchedDirectory searchedDirectoryOf(std::string_view pattern, const DosDrive& drive) {
  const auto where = std::source_location::current();
  try {
    std::string normalised = normaliseName(pattern, drive, where);
    if (isSeparator(normalised.back())) normalised += "*.*";
    const NameParts parts = partsOf(normalised);
    const auto directory = hostDirectoryOf(drive, parts.directory, where);
    if (!directory) return SearchedDirectory::Missing;
    const HostResult<HostDirectory> listing = HostDirectory::open(*directory);
    if (listing || !listing.error().nothingThere()) return SearchedDirectory::There;
    // Not to be listed, yet something stands there that the host can look at: no directory.
    return identityOf(*directory) ? SearchedDirectory::NotADirectory : SearchedDirectory::Missing;
  } catch (const Failure&) {
    // The search itself would have failed first: there is nothing more to tell.
    return SearchedDirectory::There;
  }
}

}  // namespace melvane
