// SPDX-License-Identifier: MIT
// Planted: a character written on the standard output by std's own call.
#include <cstdio>

namespace melvane {

void beep() {
  std::fputc('\a', stdout);
}

}  // namespace melvane
