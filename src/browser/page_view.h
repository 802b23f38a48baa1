// SPDX-License-Identifier: MIT
// One page of the grid on a cleared screen, with the title down the right-hand column.
#pragma once

#include <string_view>

#include "catalogue/page_grid.h"
#include "console/console.h"

namespace melvane {

inline constexpr std::string_view Title = "Melvane   HELP:?";

// Leaves colours 7 on 0 in force.
void drawPage(Console& console, const PageGrid& grid, int page);
void printVertical(Console& console, std::string_view text, int startRow);

}  // namespace melvane
