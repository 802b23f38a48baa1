// SPDX-License-Identifier: MIT
// The one directory search: findFirst starts it, findNext continues it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_drive.h"

namespace melvane {

class DosPattern;
class ListingCache;
struct Listing;

class DirectorySearch {
 public:
  // At most this many names are found; the rest of a larger directory is not shown.
  static constexpr std::size_t MaxNames = 1000;

  explicit DirectorySearch(const DosDrive& drive);
  // settled: how long a directory must have stood unchanged before its listing is reused by
  // the next search; tests shorten it.
  DirectorySearch(const DosDrive& drive, std::chrono::milliseconds settled);
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // The DOS name (NAME.EXT, capitals) of the first matching ordinary file, or the empty text.
  std::string findFirst(std::string_view pattern,
                        std::source_location where = std::source_location::current());
  // The next one, or the empty text; failure 5 when the search is not active.
  std::string findNext(std::source_location where = std::source_location::current());

 private:
  std::string nextName();
  const Listing& readEntries(const std::string& directory, const DosPattern& wanted,
                             const std::source_location& where);

  const DosDrive& drive_;
  // The directory is read when a search starts (unless the last search read it and it has not
  // changed since): its matching names, in listing order.
  std::vector<std::string> names_;
  std::size_t reached_ = 0;
  bool active_ = false;
  std::unique_ptr<ListingCache> cache_;
};

}  // namespace melvane
