// SPDX-License-Identifier: MIT
// Planted: a header of the host included through a macro's name.
#define MELVANE_HOST_HEADER "host/host_path.h"
#include MELVANE_HOST_HEADER
