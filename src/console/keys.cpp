// SPDX-License-Identifier: MIT
#include "console/keys.h"

#include <string_view>

namespace melvane {

std::uint8_t altScanCode(char c) noexcept {
  // The letters as they lie on the keyboard rows, scan codes 16 to 25, 30 to 38, 44 to 50.
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t firsts[] = {16, 30, 44};
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(upper);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(firsts[r] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  return 0;
}

}  // namespace melvane
