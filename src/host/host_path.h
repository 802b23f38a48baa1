// SPDX-License-Identifier: MIT
// Host paths as the program builds them, and the few questions it asks the host about a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_errors.h"

namespace melvane {

// The path of the entry with this name in the directory.
std::string hostPathIn(std::string_view directory, std::string_view name);

// The directory of a path: what comes before its last "/" ("/" for one at the top, "." for a
// bare name). Plain string work: the path is not looked at.
std::string directoryOf(const std::string& path);

// Whether anything, even a dangling link, stands at the path.
HostResult<bool> pathExists(const std::string& path);

// What tells that a file has been written or replaced without reading it: which file it is,
// its size, the time it was last written and the time its inode last changed (which no one can
// set back, as a written time can be), to the nanosecond.
struct HostFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t writtenNs = 0;
  std::int64_t changedNs = 0;
};

// The stamp of the file at the path, links followed.
HostResult<HostFileStamp> fileStampOf(const std::string& path);

// What the symbolic link at the path holds, however long.
HostResult<std::string> readLink(const std::string& path);

struct WorkingDirectoryPath {
  // The path from the root, also of a directory that has been removed: the path it had.
  std::string path;
  // Where the directory can be reached: the path, or "." once the directory has been removed
  // (its entries are gone, but the process can still look into it).
  std::string reachedAt;
};

// The process's working directory.
HostResult<WorkingDirectoryPath> workingDirectory();

}  // namespace melvane
