// SPDX-License-Identifier: MIT
#include "text/numbers.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::failureOf;

TEST(ToIndex, RoundsHalfToEvenWithinSixteenBits) {
  const struct {
    Number in;
    int out;
  } cases[] = {{0.5F, 0},  {1.5F, 2},         {2.5F, 2},           {-2.5F, -2},    {2.7F, 3},
               {-0.4F, 0}, {32767.4F, 32767}, {-32768.4F, -32768}, {1000.0F, 1000}};
  // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. The range applies after rounding,
  // which is why 32767.4 still fits.
  for (const auto& c : cases) EXPECT_EQ(toIndex(c.in), c.out) << c.in;
}

TEST(ToIndex, OverflowsPastSixteenBits) {
  // The tie at 32767.5 goes to the even 32768, one past the limit, and -32768.6 rounds to -32769.
  for (const Number x : {32767.5F, 32768.0F, -32768.6F, 1e9F}) {
    EXPECT_EQ(failureOf([&] { toIndex(x); }), 6) << x;
  }
}

TEST(WholePart, RoundsTowardMinusInfinity) {
  EXPECT_EQ(wholePart(2.0F), 2.0F);
  EXPECT_EQ(wholePart(1.999F), 1.0F);
  // Truncation would give 0 here. The result stays a Number, so 1e8 passes although toIndex would
  // overflow on it.
  EXPECT_EQ(wholePart(-0.5F), -1.0F);
  EXPECT_EQ(wholePart(1e8F), 1e8F);
}

TEST(RemainderOf, TakesTheSignOfTheDividend) {
  const struct {
    Number a, b, out;
  } cases[] = {{230, 115, 0}, {231, 115, 1}, {-7, 3, -1}, {7, -3, 1}, {1000, 115, 80}};
  for (const auto& c : cases) EXPECT_EQ(remainderOf(c.a, c.b), c.out) << c.a << " " << c.b;
}

TEST(RemainderOf, FailsOnZeroDivisorAndHugeOperands) {
  EXPECT_EQ(failureOf([] { remainderOf(5, 0); }), 11);
  EXPECT_EQ(failureOf([] { remainderOf(5, 0.4F); }), 11);  // rounds to 0 first
  // Operands have a limit too: 3e9 lies beyond a signed 32-bit integer.
  EXPECT_EQ(failureOf([] { remainderOf(3e9F, 7); }), 6);
}

}  // namespace
}  // namespace melvane
