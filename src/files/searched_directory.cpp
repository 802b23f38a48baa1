// SPDX-License-Identifier: MIT
#include "files/searched_directory.h"

#include <optional>
#include <source_location>
#include <string>

#include "files/search_place.h"
#include "host/host_directory.h"
#include "text/failure.h"

namespace melvane {

SearchedDirectory searchedDirectoryOf(std::string_view pattern, const DosDrive& drive) {
  const auto where = std::source_location::current();
  try {
    const std::optional<std::string> directory = searchPlaceOf(pattern, drive, where).directory;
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
