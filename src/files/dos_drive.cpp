// SPDX-License-Identifier: MIT
#include "files/dos_drive.h"

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "host/host_path.h"

namespace melvane {

// Names the working directory in DOS form by walking its host path down from the root, and
// remembers the last answer, so that a repeated call for the same directory skips the walk.
CurrentDirectory DosDrive::current(std::source_location where) const {
  WorkingDirectoryPath host = workingDirectory().orRaise(where);
  const std::string key = host.reachedAt + '\n' + host.path;
  if (key == knownPath_) return known_;
  CurrentDirectory found;
  std::string parent = "/";
  splitPath(
      host.path, [](char c) { return c == '/'; },
      [&](std::string_view name, char) {
        if (name.empty()) return;
        // Each name is looked up in its own parent: for /tmp/songs, "tmp" in "/", then "songs" in
        // "/tmp".
        found.dosComponents.push_back(dosNameIn(parent, name));
        parent = hostPathIn(parent, name);
      });
  found.hostPath = std::move(host.reachedAt);
  knownPath_ = key;
  known_ = found;
  return found;
}

std::string DosDrive::currentDirectory(std::source_location where) const {
  std::string dos;
  for (const std::string& component : current(where).dosComponents) {
    dos.push_back('\\');
    dos += component;
  }
  // The root has no components, hence the lone "\".
  return dos.empty() ? std::string("\\") : dos;
}

}  // namespace melvane
