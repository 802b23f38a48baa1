// SPDX-License-Identifier: MIT
// Planted: a system call header in the console, and a call of it.
#include <unistd.h>

namespace melvane {

void nap() {
  usleep(1000);
}

}  // namespace melvane
