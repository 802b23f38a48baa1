// SPDX-License-Identifier: MIT
// Planted: a header of the host included where __has_include finds it.
#define MELVANE_HEADER "host/host_path.h"
#if __has_include(MELVANE_HEADER)
#include MELVANE_HEADER
#endif
