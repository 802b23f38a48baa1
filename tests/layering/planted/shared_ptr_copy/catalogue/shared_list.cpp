// SPDX-License-Identifier: MIT
// Planted, and no fault: a std::shared_ptr copied in a standard room.
#include <memory>
#include <string>

namespace melvane {

std::shared_ptr<std::string> sharedCopy(const std::shared_ptr<std::string>& list) {
  std::shared_ptr<std::string> copy = list;
  return copy;
}

}  // namespace melvane
