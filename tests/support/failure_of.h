// SPDX-License-Identifier: MIT
// The failure number an operation raises, or 0 when it raises none.
#pragma once

#include <utility>

#include "text/failure.h"

namespace melvane::testing {

template <class Operation>
int failureOf(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace melvane::testing
