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

// The process's working directory; a failure should the host not tell it.
std::string workingDirectory(const std::source_location& where);

}  // namespace melvane
