// SPDX-License-Identifier: MIT
// Planted, and no fault: a double written by std::to_chars in a standard room.
#include <charconv>
#include <string>

namespace melvane {

std::string fractionText(double value) {
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

}  // namespace melvane
