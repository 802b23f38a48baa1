// SPDX-License-Identifier: MIT
// The one drive C: over the Linux file system: its root is "/", its current directory the
// process's working directory, and every host entry has a DOS 8.3 name or alias.
#pragma once

#include <source_location>
#include <string>
#include <vector>

namespace melvane {

// The current directory as DOS names and where it is on the host.
struct CurrentDirectory {
  std::vector<std::string> dosComponents;  // from the root; none for the root itself
  // Reached by this path, whatever the DOS names of its parents say: a parent that cannot be
  // listed cannot tell which of its entries a DOS name means, but the working directory is
  // known. "." for a working directory that has been removed.
  std::string hostPath;
};

class DosDrive {
 public:
  // The current directory in DOS form, from the root: "\" or "\TMP\MELVAN~1".
  std::string currentDirectory(std::source_location where = std::source_location::current()) const;
  CurrentDirectory current(std::source_location where = std::source_location::current()) const;

 private:
  // The DOS names of the working directory last asked for: the program never changes its
  // working directory, and naming it lists every directory above it.
  mutable std::string knownPath_;
  mutable CurrentDirectory known_;
};

}  // namespace melvane
