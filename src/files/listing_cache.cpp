// SPDX-License-Identifier: MIT
#include "files/listing_cache.h"

#include "host/host_directory.h"

namespace melvane {

// Holds one listing at a time: startReading empties it, keep fills it after the reading, and find
// hands it out again. The identity doubles as the mark of trust: without one, find returns null
// whatever is stored.
ListingCache::ListingCache(std::chrono::milliseconds settled) noexcept : settled_(settled) {}

ListingCache::~ListingCache() = default;

void ListingCache::startReading(const std::string& directory) {
  directory_ = directory;
  extensions_.clear();
  identity_.reset();
  listing_ = {};
  readingStarted_ = std::chrono::system_clock::now();
}

const Listing& ListingCache::keep(std::string_view extensions,
                                  const std::optional<DirectoryIdentity>& identity,
                                  Listing listing) {
  extensions_ = extensions;
  // With 3000 ms settled and a reading begun at second 10, both times must lie before second 7;
  // exactly 7 is refused.
  const auto trustedBefore = readingStarted_ - settled_;
  if (identity && identity->changed < trustedBefore && identity->modified < trustedBefore) {
    identity_ = std::make_unique<const DirectoryIdentity>(*identity);
  }
  listing_ = std::move(listing);
  // Returned even when not trusted; the reference shows other contents after the next startReading
  // or keep.
  return listing_;
}

const Listing* ListingCache::find(const std::string& directory, std::string_view extensions,
                                  bool everyName) {
  if (!identity_ || directory != directory_ || extensions != extensions_) return nullptr;
  if (!listing_.complete && !everyName) return nullptr;
  // Any change to the entries since the reading gave the directory a later change time.
  const HostResult<DirectoryIdentity> now = identityOf(directory_);
  if (!now || *now != *identity_) return nullptr;
  return &listing_;
}

}  // namespace melvane
