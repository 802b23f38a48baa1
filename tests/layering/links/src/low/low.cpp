// SPDX-License-Identifier: MIT
#include "low/low.h"

namespace melvane {

int low() {
  return 1;
}

}  // namespace melvane
