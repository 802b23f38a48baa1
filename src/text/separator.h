// SPDX-License-Identifier: MIT
// What follows a text written to the screen or to a file.
#pragma once

namespace melvane {

enum class Separator { Adjacent, NextZone, EndLine };

inline constexpr int ZoneWidth = 14;

}  // namespace melvane
