// SPDX-License-Identifier: MIT
// Planted: a header that takes the next header of a name, the system's.
#pragma once

#include_next <unistd.h>
