// The one directory search: findFirst starts it, findNext continues it.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "files/dos_drive.h"

namespace melvane {

class DirectorySearch {
 public:
  explicit DirectorySearch(const DosDrive& drive) noexcept : drive_(drive) {}

  // The DOS name (NAME.EXT, capitals) of the first matching ordinary file, or the empty text.
  std::string findFirst(std::string_view pattern,
                        std::source_location where = std::source_location::current());
  // The next one, or the empty text; failure 5 when the search is not active.
  std::string findNext(std::source_location where = std::source_location::current());

 private:
  const DosDrive& drive_;
  // Implementation state (Idle/Active, the entries read, the place reached) goes here.
};

}  // namespace melvane
