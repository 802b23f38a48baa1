// SPDX-License-Identifier: MIT
// Planted: the system room that includes the console's header and calls it.
#include "console/yield_now.h"

namespace melvane {

long yieldTurn() {
  return yieldNow();
}

}  // namespace melvane
