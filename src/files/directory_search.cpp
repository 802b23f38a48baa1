// SPDX-License-Identifier: MIT
#include "files/directory_search.h"

#include "files/dos_names.h"
#include "files/listing_cache.h"
#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "files/normalise_name.h"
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

// Only the entries whose DOS extension the pattern accepts need names: the others cannot take
// any of their names.
const std::vector<DosEntry>& DirectorySearch::readEntries(const std::string& directory,
                                                          const DosPattern& wanted,
                                                          const std::source_location& where) {
  cache_->startReading(directory);
  HostResult<HostDirectory> listing = HostDirectory::open(directory);
  if (!listing) {
    if (listing.error().nothingThere()) return cache_->keep({}, {}, {});
    raiseHostError(listing.error(), where);
  }
  std::vector<DosEntry> candidates;
  const HostError error = listing->forEach([&](std::string_view name, unsigned char type) {
    if (wanted.matchesExtension(dosExtensionOf(name))) {
      candidates.push_back({std::string(name), {}, type});
    }
  });
  // A directory removed meanwhile (the working directory, say) holds nothing.
  if (error.nothingThere()) return cache_->keep({}, {}, {});
  if (error) raiseHostError(error, where);
  assignDosNames(candidates);
  return cache_->keep(wanted.extensionField(), listing->identity().known(), std::move(candidates));
}

std::string DirectorySearch::findFirst(std::string_view pattern, std::source_location where) {
  active_ = false;
  names_.clear();
  reached_ = 0;

  std::string normalised = normaliseName(pattern, drive_, where);
  if (isSeparator(normalised.back())) normalised += "*.*";
  const NameParts parts = partsOf(normalised);
  const auto directory = hostDirectoryOf(drive_, parts.directory, where);
  if (!directory) return {};

  const DosPattern wanted(parts.last);
  const std::vector<DosEntry>* entries = cache_->find(*directory, wanted.extensionField());
  if (entries == nullptr) entries = &readEntries(*directory, wanted, where);
  for (const DosEntry& entry : *entries) {
    if (names_.size() == MaxNames) break;
    const bool hidden = entry.hostName.front() == '.';
    if (hidden || !wanted.matches(entry.dosName)) continue;
    // What the host cannot look at (a dangling link, say) is no file to offer.
    const HostResult<bool> regular =
        isRegularFile(hostPathIn(*directory, entry.hostName), entry.type);
    if (regular && *regular) names_.push_back(entry.dosName);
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
