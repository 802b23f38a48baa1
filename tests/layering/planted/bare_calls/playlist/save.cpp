// SPDX-License-Identifier: MIT
// Planted: calls of the C library by their bare names, which <cstdio> also declares globally.
#include <cstdio>

namespace melvane {

void save(const char* from, const char* to) {
  rename(from, to);
  printf("%s %s\n", from, to);
  fdopen(1, "w");
}

}  // namespace melvane
