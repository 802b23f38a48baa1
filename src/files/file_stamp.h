// SPDX-License-Identifier: MIT
// Whether a file is the same as when it was last looked at, without reading it: what a length
// found for a song is kept by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace melvane {

// Which file it is, its size, the time it was last written and the time it last changed (its
// contents or its inode: a written time set back to what it was still changes it), to the
// nanosecond: a file written or replaced since has another.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t writtenNs = 0;
  std::int64_t changedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at the host path; none when nothing can be looked at there.
std::optional<FileStamp> fileStamp(const std::string& path);

}  // namespace melvane
