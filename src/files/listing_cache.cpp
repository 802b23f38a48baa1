// SPDX-License-Identifier: MIT
#include "files/listing_cache.h"

namespace melvane {

void ListingCache::startReading(const std::string& directory) {
  directory_ = directory;
  extensions_.clear();
  identity_.reset();
  entries_.clear();
  readingStarted_ = std::chrono::system_clock::now();
}

const std::vector<DosEntry>& ListingCache::keep(std::string_view extensions,
                                                std::optional<DirectoryIdentity> identity,
                                                std::vector<DosEntry> entries) {
  extensions_ = extensions;
  const auto trustedBefore = readingStarted_ - settled_;
  if (identity && identity->changed < trustedBefore && identity->modified < trustedBefore) {
    identity_ = identity;
  }
  entries_ = std::move(entries);
  return entries_;
}

const std::vector<DosEntry>* ListingCache::find(const std::string& directory,
                                                std::string_view extensions) {
  if (!identity_ || directory != directory_ || extensions != extensions_) return nullptr;
  // Any change to the entries since the reading gave the directory a later change time.
  const HostResult<DirectoryIdentity> now = identityOf(directory_);
  if (!now || *now != *identity_) return nullptr;
  return &entries_;
}

}  // namespace melvane
