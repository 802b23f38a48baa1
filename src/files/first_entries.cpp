// SPDX-License-Identifier: MIT
#include "files/first_entries.h"

#include <algorithm>
#include <iterator>

#include "text/text_ops.h"

namespace melvane {

namespace {

bool entryListsBefore(const DosEntry& a, const DosEntry& b) noexcept {
  return listsBefore(a.hostName, b.hostName);
}

}  // namespace

void FirstEntries::note(std::string_view hostName) {
  if (hostName.find('~') == std::string_view::npos || !fitsDosForm(hostName)) return;
  std::string plain = toCapitals(hostName);
  if (looksLikeAlias(plain)) aliasLike_.insert(std::move(plain));
}

bool FirstEntries::admits(std::string_view hostName) const noexcept {
  return !full() || listsBefore(hostName, counting_.front().hostName);
}

void FirstEntries::keep(DosEntry entry, bool counts) {
  if (!counts) {
    others_.push_back(std::move(entry));
    if (others_.size() > othersLimit_) leaveOutAfterCut();
    return;
  }
  if (full()) {
    std::pop_heap(counting_.begin(), counting_.end(), entryListsBefore);
    counting_.back() = std::move(entry);
  } else {
    counting_.push_back(std::move(entry));
  }
  std::push_heap(counting_.begin(), counting_.end(), entryListsBefore);
}

// The cut only ever moves towards the start of the order, so what stands after it can go for
// good. Done when others_ has doubled, so that each entry is looked at a few times at most.
void FirstEntries::leaveOutAfterCut() {
  if (full()) {
    const std::string& cut = counting_.front().hostName;
    std::erase_if(others_,
                  [&cut](const DosEntry& entry) { return !listsBefore(entry.hostName, cut); });
  }
  othersLimit_ = std::max(counted_, 2 * others_.size());
}

Listing FirstEntries::finish() && {
  leaveOutAfterCut();
  // Until the wanted number counted, nothing was left out.
  const bool complete = !full();
  Listing listing{std::move(counting_), complete};
  listing.entries.insert(listing.entries.end(), std::make_move_iterator(others_.begin()),
                         std::make_move_iterator(others_.end()));
  assignDosNames(listing.entries, aliasLike_);
  return listing;
}

}  // namespace melvane
