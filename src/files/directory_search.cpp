// SPDX-License-Identifier: MIT
#include "files/directory_search.h"

#include <optional>

#include "files/dos_names.h"
#include "files/first_entries.h"
#include "files/listing_cache.h"
#include "files/search_place.h"
#include "files/wildcard.h"
#include "host/host_directory.h"
#include "host/host_errors.h"
#include "host/host_path.h"

namespace melvane {

DirectorySearch::DirectorySearch(const DosDrive& drive)
    : DirectorySearch(drive, ListingCache::DefaultSettled) {}

DirectorySearch::DirectorySearch(const DosDrive& drive, std::chrono::milliseconds settled)
    : drive_(drive), cache_(std::make_unique<ListingCache>(settled)) {}

DirectorySearch::~DirectorySearch() = default;

namespace {

// Whether the search shows the entry: not hidden, and an ordinary file (what the host cannot
// look at, a dangling link say, is no file to offer).
bool isFound(const std::string& directory, const DosEntry& entry) {
  if (entry.hostName.front() == '.') return false;
  const HostResult<bool> regular = isRegularFile(hostPathIn(directory, entry.hostName), entry.type);
  return regular && *regular;
}

}  // namespace

// Only the entries whose DOS extension the pattern accepts need names: the others cannot take
// any of their names. Of those, only the first in listing order are kept, up to the last of the
// first MaxNames that are found; that needs the look at each entry's type while reading, and
// is possible only when the pattern takes every name (else whether an entry is shown depends
// on its DOS name, known only once every entry before it in order has been read).
const Listing& DirectorySearch::readEntries(const std::string& directory, const DosPattern& wanted,
                                            const std::source_location& where) {
  cache_->startReading(directory);
  HostResult<HostDirectory> listing = HostDirectory::open(directory);
  if (!listing) {
    if (listing.error().nothingThere()) return cache_->keep({}, {}, {});
    raiseHostError(listing.error(), where);
  }
  const bool everyName = wanted.takesEveryName();
  FirstEntries first(MaxNames);
  const HostError error = listing->forEach([&](std::string_view name, unsigned char type) {
    if (!wanted.matchesExtension(dosExtensionOf(name))) return;
    first.note(name);
    if (!first.admits(name)) return;
    DosEntry entry{std::string(name), {}, type};
    const bool counts = everyName && isFound(directory, entry);
    first.keep(std::move(entry), counts);
  });
  // A directory removed meanwhile (the working directory, say) holds nothing.
  if (error.nothingThere()) return cache_->keep({}, {}, {});
  if (error) raiseHostError(error, where);
  return cache_->keep(wanted.extensionField(), listing->identity().known(),
                      std::move(first).finish());
}

std::string DirectorySearch::findFirst(std::string_view pattern, std::source_location where) {
  active_ = false;
  names_.clear();
  reached_ = 0;

  const SearchPlace place = searchPlaceOf(pattern, drive_, where);
  const std::optional<std::string>& directory = place.directory;
  if (!directory) return {};

  const DosPattern wanted(place.pattern);
  const Listing* listing =
      cache_->find(*directory, wanted.extensionField(), wanted.takesEveryName());
  if (listing == nullptr) listing = &readEntries(*directory, wanted, where);
  for (const DosEntry& entry : listing->entries) {
    if (names_.size() == MaxNames) break;
    if (wanted.matches(entry.dosName) && isFound(*directory, entry)) {
      names_.push_back(entry.dosName);
    }
  }
  active_ = true;
  return nextName();
}

std::string DirectorySearch::findNext(std::source_location where) {
  if (!active_) raiseFailure(FailureCode::IllegalFunctionCall, where);
  return nextName();
}

std::string DirectorySearch::nextName() {
  if (reached_ == names_.size()) {
    active_ = false;
    names_.clear();
    reached_ = 0;
    return {};
  }
  return names_[reached_++];
}

}  // namespace melvane
