// SPDX-License-Identifier: MIT
// Planted: a function of the host declared by hand, no header included, and called.
#include <string>
#include <string_view>

namespace melvane {

std::string hostPathIn(std::string_view directory, std::string_view name);

std::string songPlace(const std::string& name) {
  return hostPathIn("/songs", name);
}

}  // namespace melvane
