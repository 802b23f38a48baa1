// SPDX-License-Identifier: MIT
// The text printNumber writes for a value: sign place, up to 7 significant digits, a blank.
#pragma once

#include <string>

#include "text/numbers.h"

namespace melvane {

std::string formatNumber(Number value);

}  // namespace melvane
