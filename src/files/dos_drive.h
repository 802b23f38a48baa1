// SPDX-License-Identifier: MIT
// The one drive C: over the Linux file system: its root is "/", its current directory the
// process's working directory, and every host entry has a DOS 8.3 name or alias.
#pragma once

#include <cstddef>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace melvane {

// A directory as DOS names and where it is on the host.
struct DosDirectory {
  std::vector<std::string> dosComponents;  // from the root; none for the root itself
  // Reached by this path, whatever the DOS names of its parents say: a parent that cannot be
  // listed cannot tell which of its entries a DOS name means, but the working directory (and
  // the one the command line named) is known. "." for a working directory that has been
  // removed.
  std::string hostPath;
};

// Whether the components (from the root) begin with the directory's.
bool isWithin(std::span<const std::string_view> components, const DosDirectory& directory);

// Where the lookup of a name's directory starts: the host directory that the first `covered`
// of its components (from the root) stand for.
struct LookupStart {
  std::string hostPath;
  std::size_t covered = 0;
};

class DosDrive {
 public:
  // The current directory in DOS form, from the root: "\" or "\TMP\MELVAN~1".
  std::string currentDirectory(std::source_location where = std::source_location::current()) const;
  DosDirectory current(std::source_location where = std::source_location::current()) const;

  // A directory whose host path is known beside its DOS names: the one the command line named.
  // Names within it are then found from that path, through parents that cannot be listed and
  // whatever their DOS names come to say (an entry added beside it can move their aliases).
  void knowDirectory(DosDirectory directory);
  const std::optional<DosDirectory>& knownDirectory() const noexcept { return named_; }

  // The known directory or the current directory, the one of the most components that the
  // name's directory components begin with; the root when neither.
  LookupStart startOf(std::span<const std::string_view> components,
                      std::source_location where = std::source_location::current()) const;

 private:
  // The DOS names of the working directory last asked for: the program never changes its
  // working directory, and naming it lists every directory above it.
  mutable std::string knownPath_;
  mutable DosDirectory known_;
  std::optional<DosDirectory> named_;
};

}  // namespace melvane
