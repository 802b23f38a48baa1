// SPDX-License-Identifier: MIT
#include "high/high.h"

#include "low/low.h"

namespace melvane {

int high() {
  return low() + 1;
}

}  // namespace melvane
