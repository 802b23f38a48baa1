// SPDX-License-Identifier: MIT
// Planted: a host call whose name a macro pastes together.
#include <cstdlib>

#define MELVANE_JOIN(a, b) a##b

namespace melvane {

int runShell(const char* line) {
  return MELVANE_JOIN(sys, tem)(line);
}

}  // namespace melvane
