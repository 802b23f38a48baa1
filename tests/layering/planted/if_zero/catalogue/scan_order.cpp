// SPDX-License-Identifier: MIT
// Planted: a source that names a file only where the compiler skips it.
#if 0
#include "catalogue/scan_order.hpp"
#endif
