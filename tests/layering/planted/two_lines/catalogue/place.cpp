// SPDX-License-Identifier: MIT
// Planted: an include written across two lines.
#include "host/host_path.h"
