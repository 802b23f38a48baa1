// SPDX-License-Identifier: MIT
// The song names of the second directory search, in the order it returned them.
#pragma once

#include <array>
#include <string>

namespace melvane {

// More matching files than this are not shown: the first ones in the search's order are kept.
inline constexpr int ScanCapacity = 1000;

struct ScanList {
  std::array<std::string, ScanCapacity + 1> slots{};  // slots 1 to 1000; slot 0 unused
};

}  // namespace melvane
