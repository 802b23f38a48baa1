// SPDX-License-Identifier: MIT
// Host paths as the file services build them, and the few questions they ask the host about
// a path.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace melvane {

// The path of the entry with this name in the directory.
std::string hostPathIn(std::string_view directory, std::string_view name);

// Whether anything, even a dangling link, stands at the path.
bool pathExists(const std::string& path) noexcept;

struct WorkingDirectoryPath {
  // The path from the root, also of a directory that has been removed: the path it had.
  std::string path;
  // Where the directory can be reached: the path, or "." once the directory has been removed
  // (its entries are gone, but the process can still look into it).
  std::string reachedAt;
};

// The process's working directory; a failure should the host not tell it.
WorkingDirectoryPath workingDirectory(const std::source_location& where);

}  // namespace melvane
