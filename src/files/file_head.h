// SPDX-License-Identifier: MIT
// The first bytes of an ordinary file and its size: enough to tell what kind of file it is
// without reading it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace melvane {

struct FileHead {
  std::string bytes;  // the first ones, up to the number asked for
  std::uint64_t size = 0;
};

// The first `most` bytes (all of them in a shorter file) and the size of the ordinary file at
// the host path, links followed; nothing when there is none there or it cannot be read.
std::optional<FileHead> fileHead(const std::string& hostPath, std::size_t most);

}  // namespace melvane
