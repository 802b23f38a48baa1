// SPDX-License-Identifier: MIT
// Planted: a header of ours in angle brackets, as if it were the system's.
#include <catalogue/page_grid.h>
