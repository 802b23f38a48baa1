// SPDX-License-Identifier: MIT
// The instrument bank's name: the file the songs take their instruments from, which the program
// looks for and the player answers AdPlug's loader with, in any letter case.
#pragma once

#include <string_view>

namespace melvane {

inline constexpr std::string_view BankName = "STANDARD.BNK";

}  // namespace melvane
