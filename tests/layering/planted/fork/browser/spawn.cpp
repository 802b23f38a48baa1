// SPDX-License-Identifier: MIT
// Planted: a process started by its C name.
#include <unistd.h>

namespace melvane {

int spawn() {
  return fork();
}

}  // namespace melvane
