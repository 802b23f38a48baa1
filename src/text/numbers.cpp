// SPDX-License-Identifier: MIT
#include "text/numbers.h"

#include <cmath>
#include <limits>

#include "text/failure.h"

namespace melvane {

namespace {

// Half to even, whatever the floating-point environment's rounding mode is.
double roundHalfEven(double x) noexcept {
  // Works from the floor, so the fraction is never negative even for a negative x: -2.25 gives
  // down -3 and fraction 0.75, hence -2.
  const double down = std::floor(x);
  const double fraction = x - down;
  if (fraction > 0.5) return down + 1;
  if (fraction < 0.5) return down;
  // Only an exact half gets here, and the even neighbour wins: 2.5 stays at 2, 3.5 goes to 4, and
  // -2.5 has down -3, which is odd, so it becomes -2.
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1;
}

std::int32_t toInteger32(Number x, const std::source_location& where) {
  const double rounded = roundHalfEven(x);
  // The range test is negated so that NaN, which fails both comparisons, also raises Overflow. It
  // must come before the cast, which is undefined for a value outside the target type.
  if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
        rounded <= std::numeric_limits<std::int32_t>::max())) {
    raiseFailure(FailureCode::Overflow, where);
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::int16_t toIndex(Number x, std::source_location where) {
  const double rounded = roundHalfEven(x);
  // The test looks at the rounded value: 32767.5 rounds to 32768 and overflows, while -32768.5
  // rounds to -32768 and still fits.
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
        rounded <= std::numeric_limits<std::int16_t>::max())) {
    raiseFailure(FailureCode::Overflow, where);
  }
  return static_cast<std::int16_t>(rounded);
}

Number wholePart(Number x) noexcept {
  return std::floor(x);
}

Number remainderOf(Number a, Number b, std::source_location where) {
  // Both operands are converted before the zero test, so an a too large for 32 bits reports
  // Overflow even when b is 0. The 64-bit type keeps -2147483648 % -1 defined.
  const std::int64_t dividend = toInteger32(a, where);
  const std::int64_t divisor = toInteger32(b, where);
  // Tests the rounded divisor, so 0.5, which rounds to 0, fails as well.
  if (divisor == 0) raiseFailure(FailureCode::DivisionByZero, where);
  return static_cast<Number>(dividend % divisor);
}

}  // namespace melvane
