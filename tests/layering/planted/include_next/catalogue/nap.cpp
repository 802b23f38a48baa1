// SPDX-License-Identifier: MIT
// Planted: a call of what the next header gave.
#include "catalogue/nap.h"

namespace melvane {

void nap() {
  usleep(1000);
}

}  // namespace melvane
