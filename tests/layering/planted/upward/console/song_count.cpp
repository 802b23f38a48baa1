// SPDX-License-Identifier: MIT
// Planted: the console using a room above it.
#include "catalogue/scan_list.h"
