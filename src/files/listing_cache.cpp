// SPDX-License-Identifier: MIT
#include "files/listing_cache.h"

namespace melvane {

namespace {

std::chrono::system_clock::time_point timeOf(const timespec& t) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

}  // namespace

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
  if (identity && timeOf(identity->changed) < trustedBefore &&
      timeOf(identity->modified) < trustedBefore) {
    identity_ = identity;
  }
  entries_ = std::move(entries);
  return entries_;
}

const std::vector<DosEntry>* ListingCache::find(const std::string& directory,
                                                std::string_view extensions) {
  if (!identity_ || directory != directory_ || extensions != extensions_) return nullptr;
  // Any change to the entries since the reading gave the directory a later change time.
  if (identityOf(directory_) != identity_) return nullptr;
  return &entries_;
}

}  // namespace melvane
