// SPDX-License-Identifier: MIT
// Built only where a case builds it: the environment read in a standard room.
#include <cstdlib>

namespace melvane {

const char* home() {
  return std::getenv("HOME");
}

}  // namespace melvane
