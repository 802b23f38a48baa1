// SPDX-License-Identifier: MIT
// Planted: the process ended by a bare name that a using-directive brings from std.
#include <cstdlib>

using namespace std;

namespace melvane {

void quit() {
  exit(1);
}

}  // namespace melvane
