// SPDX-License-Identifier: MIT
// The named entries of the directory the last search read, kept for the next search of the
// same directory while it has not changed: the program searches every directory twice, and
// reading a large directory costs far more than one look at its change time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_names.h"
#include "host/host_directory.h"

namespace melvane {

class ListingCache {
 public:
  // A file system may give two changes close together the same change time, so a listing is
  // only trusted when the directory's last change came at least `settled` before the reading.
  // That covers the coarsest time stamps in use (2 seconds).
  static constexpr std::chrono::milliseconds DefaultSettled{3000};

  explicit ListingCache(std::chrono::milliseconds settled = DefaultSettled) noexcept
      : settled_(settled) {}

  // The kept entries, when they were read from this directory for the same extensions and the
  // directory has not changed since; else nothing.
  const std::vector<DosEntry>* find(const std::string& directory, std::string_view extensions);

  // Forgets the kept entries; call right before reading the directory.
  void startReading(const std::string& directory);

  // Keeps the entries read since startReading, with the directory's identity after reading
  // them (nothing when it is not known), and returns them.
  const std::vector<DosEntry>& keep(std::string_view extensions,
                                    std::optional<DirectoryIdentity> identity,
                                    std::vector<DosEntry> entries);

 private:
  std::chrono::milliseconds settled_;
  std::string directory_;
  std::string extensions_;
  std::chrono::system_clock::time_point readingStarted_;
  std::optional<DirectoryIdentity> identity_;  // set only while the listing may be trusted
  std::vector<DosEntry> entries_;
};

}  // namespace melvane
