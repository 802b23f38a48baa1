// SPDX-License-Identifier: MIT
// Planted: a standard room that asks the file system past the file services.
#include <filesystem>
#include <string>

namespace melvane {

bool songExists(const std::string& name) {
  return std::filesystem::exists(name);
}

}  // namespace melvane
