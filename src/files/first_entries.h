// SPDX-License-Identifier: MIT
// The first entries of a directory in listing order, chosen while it is read: a search shows at
// most a thousand names, and a directory of a hundred thousand songs should cost it no more
// than one of a thousand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "files/dos_names.h"

namespace melvane {

// Named entries in listing order: the directory's entries of the extensions read, or (not
// complete) the first of them, up to and including the last entry that counted.
struct Listing {
  std::vector<DosEntry> entries;
  bool complete = true;
};

// What the names of the first entries depend on, and nothing more:
// - a plain name depends on the entries before it (a twin in other capitals that comes first
//   takes it), and they are all kept;
// - an alias takes the smallest free number of its stem from those that come before it, so it
//   depends on the aliases before it (kept) and on every plain name of the directory it could
//   collide with: only plain names shaped like aliases can, wherever they stand, and those
//   alone are remembered of the entries left out (a handful in any real directory).
// Entries that do not count (hidden ones, directories, ...) are kept too while they come
// before the last counting one, since they take names and numbers like the others.
class FirstEntries {
 public:
  // counted (at least 1): how many counting entries are wanted; entries after the last of those
  // are left out.
  explicit FirstEntries(std::size_t counted) noexcept : counted_(counted) {}

  // Every entry of the extensions read must be noted, kept or not.
  void note(std::string_view hostName);
  // Whether an entry of this name would be kept (it comes before the last counting one).
  bool admits(std::string_view hostName) const noexcept;
  // Keeps an admitted entry; `counts` when it is sure to be found.
  void keep(DosEntry entry, bool counts);

  // The kept entries, named, in listing order.
  Listing finish() &&;

 private:
  bool full() const noexcept { return counting_.size() == counted_; }
  void leaveOutAfterCut();

  std::size_t counted_;
  std::vector<DosEntry> counting_;  // a max-heap in listing order: its top is the cut
  std::vector<DosEntry> others_;    // before the cut, or since the last leaving out
  std::size_t othersLimit_ = 0;     // when others_ grows past this, those after the cut go
  std::unordered_set<std::string> aliasLike_;
};

}  // namespace melvane
