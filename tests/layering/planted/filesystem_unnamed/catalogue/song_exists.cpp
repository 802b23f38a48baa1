// SPDX-License-Identifier: MIT
// Planted: the same, with <filesystem> brought in by some other header and not named here.
#include <string>

namespace melvane {

namespace fs = std::filesystem;

bool songExists(const std::string& name) {
  return fs::exists(name);
}

}  // namespace melvane
