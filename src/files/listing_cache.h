// SPDX-License-Identifier: MIT
// The listing of the directory the last search read (its first entries, named), kept for the
// next search of the same directory while it has not changed: the program searches every
// directory twice, and reading a large directory costs far more than one look at its change
// time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/first_entries.h"

namespace melvane {

struct DirectoryIdentity;  // host/host_directory.h

class ListingCache {
 public:
  // A file system may give two changes close together the same change time, so a listing is
  // only trusted when the directory's last change came at least `settled` before the reading.
  // That covers the coarsest time stamps in use (2 seconds).
  static constexpr std::chrono::milliseconds DefaultSettled{3000};

  explicit ListingCache(std::chrono::milliseconds settled = DefaultSettled) noexcept;
  ~ListingCache();
  ListingCache(const ListingCache&) = delete;
  ListingCache& operator=(const ListingCache&) = delete;

  // The kept listing, when it was read from this directory for the same extensions, the
  // directory has not changed since, and the listing serves the search: a complete one any
  // search, the first entries only a search whose pattern takes every name of the extensions
  // (`everyName`, as the one that chose them); else nothing.
  const Listing* find(const std::string& directory, std::string_view extensions, bool everyName);

  // Forgets the kept entries; call right before reading the directory.
  void startReading(const std::string& directory);

  // Keeps the listing read since startReading, with the directory's identity after reading it
  // (nothing when it is not known), and returns it.
  const Listing& keep(std::string_view extensions, const std::optional<DirectoryIdentity>& identity,
                      Listing listing);

 private:
  std::chrono::milliseconds settled_;
  std::string directory_;
  std::string extensions_;
  std::chrono::system_clock::time_point readingStarted_;
  std::unique_ptr<const DirectoryIdentity> identity_;  // only while the listing may be trusted
  Listing listing_;
};

}  // namespace melvane
