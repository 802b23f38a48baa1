// SPDX-License-Identifier: MIT
// Running a file service and telling which failure number it raised (0 for none).
#pragma once

#include <utility>

#include "text/failure.h"

namespace melvane::testing {

template <class Operation>
int failureNumberOf(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace melvane::testing
