// SPDX-License-Identifier: MIT
// Planted over the real file of that name: what follows a text, and a host type shown with it.
#pragma once

#include "host/host_path.h"

namespace melvane {

enum class Separator { Adjacent, NextZone, EndLine };

inline constexpr int ZoneWidth = 14;

}  // namespace melvane
