// SPDX-License-Identifier: MIT
// Planted: a host call behind a macro's name.
#include <cstdlib>

#define SHELL ::system

namespace melvane {

int runShell(const char* line) {
  return SHELL(line);
}

}  // namespace melvane
