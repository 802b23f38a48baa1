// SPDX-License-Identifier: MIT
// Names of numbered songs for tests: S0001, S0002, ... (at least four digits).
#pragma once

#include <string>

namespace melvane::testing {

inline std::string songName(int k) {
  const std::string digits = std::to_string(k);
  std::string name("S");
  if (digits.size() < 4) name.append(4 - digits.size(), '0');
  return name.append(digits);
}

}  // namespace melvane::testing
