// SPDX-License-Identifier: MIT
// Names of numbered songs for tests: S0001, S0002, ... (at least four digits).
#pragma once

#include <string>
#include <string_view>

namespace melvane::testing {

// The prefix, then the number in at least four digits: numberedName("SONG", 7) is SONG0007.
inline std::string numberedName(std::string_view prefix, int k) {
  const std::string digits = std::to_string(k);
  std::string name(prefix);
  if (digits.size() < 4) name.append(4 - digits.size(), '0');
  return name.append(digits);
}

inline std::string songName(int k) {
  return numberedName("S", k);
}

}  // namespace melvane::testing
