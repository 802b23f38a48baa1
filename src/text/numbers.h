// SPDX-License-Identifier: MIT
// Number operations whose edges the program relies on. Numbers are single precision.
#pragma once

#include <cstdint>
#include <source_location>

namespace melvane {

using Number = float;

// Rounds half to even; outside the 16-bit range it is failure 6.
std::int16_t toIndex(Number x, std::source_location where = std::source_location::current());

// INT: rounds toward minus infinity.
Number wholePart(Number x) noexcept;

// MOD: the remainder with the sign of the dividend; failure 11 for a zero divisor, 6 when an
// operand does not fit 32 bits.
Number remainderOf(Number a, Number b,
                   std::source_location where = std::source_location::current());

}  // namespace melvane
