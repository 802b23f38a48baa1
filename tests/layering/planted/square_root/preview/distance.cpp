// SPDX-License-Identifier: MIT
// Planted, and no fault: std::sqrt in a standard room.
#include <cmath>

namespace melvane {

double distance(double x, double y) {
  return std::sqrt(x * x + y * y);
}

}  // namespace melvane
