// SPDX-License-Identifier: MIT
// Planted: a room with no line in the table.
#include "text/failure.h"
