// SPDX-License-Identifier: MIT
#include "files/dos_drive.h"

#include <algorithm>

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "host/host_path.h"

namespace melvane {

// The result is cached under one key made of both host strings. On a miss the path is walked from
// "/" down, each name looked up in the parent reached so far.
DosDirectory DosDrive::current(std::source_location where) const {
  WorkingDirectoryPath host = workingDirectory().orRaise(where);
  // Built before the move below empties reachedAt.
  const std::string key = host.reachedAt + '\n' + host.path;
  if (key == knownPath_) return known_;
  DosDirectory found;
  std::string parent = "/";
  splitPath(
      host.path, [](char c) { return c == '/'; },
      [&](std::string_view name, char) {
        // The piece before the leading "/" is empty, so "/" itself yields no components.
        if (name.empty()) return;
        found.dosComponents.push_back(dosNameIn(parent, name));
        parent = hostPathIn(parent, name);
      });
  found.hostPath = std::move(host.reachedAt);
  knownPath_ = key;
  known_ = found;
  return found;
}

void DosDrive::knowDirectory(DosDirectory directory) {
  named_ = std::move(directory);
}

bool isWithin(std::span<const std::string_view> components, const DosDirectory& directory) {
  const std::vector<std::string>& prefix = directory.dosComponents;
  // The size test must come first: std::equal reads as many components as the prefix has.
  return prefix.size() <= components.size() &&
         std::equal(prefix.begin(), prefix.end(), components.begin(),
                    [](const std::string& a, std::string_view b) { return sameDosName(a, b); });
}

LookupStart DosDrive::startOf(std::span<const std::string_view> components,
                              std::source_location where) const {
  LookupStart start{"/", 0};
  // A name within the current directory starts from where that is known to be.
  DosDirectory current = this->current(where);
  if (isWithin(components, current)) {
    start = {std::move(current.hostPath), current.dosComponents.size()};
  }
  // On a tie the named directory wins. For TMP, A, B with current \TMP and named \TMP\A, the start
  // covers 2.
  if (named_ && named_->dosComponents.size() >= start.covered && isWithin(components, *named_)) {
    start = {named_->hostPath, named_->dosComponents.size()};
  }
  return start;
}

std::string DosDrive::currentDirectory(std::source_location where) const {
  std::string dos;
  for (const std::string& component : current(where).dosComponents) {
    dos.push_back('\\');
    dos += component;
  }
  // The root has no components, so the loop leaves the text empty.
  return dos.empty() ? std::string("\\") : dos;
}

}  // namespace melvane
