// SPDX-License-Identifier: MIT
// The song names of the second directory search, in the order it returned them.
#pragma once

#include "catalogue/name_table.h"

namespace melvane {

// More matching files than this are not shown: the first ones in the search's order are kept.
inline constexpr int ScanCapacity = 1000;

struct ScanList : NameTable<ScanCapacity> {};

}  // namespace melvane
