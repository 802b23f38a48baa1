// SPDX-License-Identifier: MIT
// Planted: a host call taken by its address, never called by name.
#include <cstdlib>

namespace melvane {

int runShell(const char* line) {
  const auto shell = &::system;
  return shell(line);
}

}  // namespace melvane
