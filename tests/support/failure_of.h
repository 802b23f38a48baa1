// SPDX-License-Identifier: MIT
// The failure number an operation raises, or 0 when it raises none.
#pragma once

#include "text/failure.h"

namespace melvane::testing {

inline int failureOf(auto&& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace melvane::testing
