// SPDX-License-Identifier: MIT
// Planted: a room it may use named first, then a climb into one it may not.
#include "files/../host/host_path.h"
