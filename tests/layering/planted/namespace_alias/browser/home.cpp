// SPDX-License-Identifier: MIT
// Planted: the environment read through another name for std.
#include <cstdlib>

namespace melvane {

namespace sys = std;

const char* home() {
  return sys::getenv("HOME");
}

}  // namespace melvane
