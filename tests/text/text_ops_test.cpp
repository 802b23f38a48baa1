// SPDX-License-Identifier: MIT
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include "support/failure_of.h"
#include "text/failure.h"
#include "text/messages.h"

namespace melvane {
namespace {

using testing::failureOf;

TEST(TextOps, FindTextEdges) {
  EXPECT_EQ(findText("", ""), 0);
  EXPECT_EQ(findText("", "A"), 0);
  EXPECT_EQ(findText("ABC", ""), 1);
  EXPECT_EQ(findText("A/RB/R", "/R"), 2);
  EXPECT_EQ(findText("abc", "ABC"), 0);
  EXPECT_EQ(findText("AB", "ABC"), 0);
}

TEST(TextOps, PartsAtTheirEdges) {
  EXPECT_EQ(leftPart("SONG", 0), "");
  EXPECT_EQ(leftPart("SONG", 4), "SONG");
  EXPECT_EQ(leftPart("SONG", 9), "SONG");
  EXPECT_EQ(rightPart("SONG", 2), "NG");
  EXPECT_EQ(rightPart("SONG", 9), "SONG");
  EXPECT_EQ(middlePart("SONG", 2, 2), "ON");
  EXPECT_EQ(middlePart("SONG", 4, 5), "G");
  EXPECT_EQ(middlePart("SONG", 5, 1), "");  // just past the end: no failure
  EXPECT_EQ(middlePart("SONG", 40, 1), "");
  EXPECT_EQ(middlePart("", 1, 1), "");
}

TEST(TextOps, IllegalArgumentsAreFailureFive) {
  EXPECT_EQ(failureOf([] { leftPart("A", -1); }), 5);
  EXPECT_EQ(failureOf([] { rightPart("A", -1); }), 5);
  EXPECT_EQ(failureOf([] { middlePart("A", 0, 1); }), 5);
  EXPECT_EQ(failureOf([] { middlePart("A", 1, -1); }), 5);
  EXPECT_EQ(failureOf([] { charOfCode(256); }), 5);
  EXPECT_EQ(failureOf([] { charOfCode(-1); }), 5);
  const std::string big(MaxTextLength, 'x');
  EXPECT_EQ(failureOf([&] { joinText(big, "y"); }), 5);
  EXPECT_EQ(joinText(big, "").size(), MaxTextLength);
}

TEST(TextOps, CapitalsChangeOnlyTheSmallLetters) {
  EXPECT_EQ(toCapitals("abz{`@ AZ\xe9\xff/r"), "ABZ{`@ AZ\xe9\xff/R");
  EXPECT_EQ(charOfCode(0), std::string(1, '\0'));
  EXPECT_EQ(charOfCode(255), "\xff");
}

TEST(TextOps, CompareIsBytewiseUnsignedAndCaseCounts) {
  EXPECT_EQ(compareText("song", "SONG"), Order::Greater);
  EXPECT_EQ(compareText("SONG", "SONG"), Order::Equal);
  EXPECT_EQ(compareText("SON", "SONG"), Order::Less);
  EXPECT_EQ(compareText("\x80", "A"), Order::Greater);
  EXPECT_EQ(compareText("", ""), Order::Equal);
  EXPECT_EQ(compareText("A ", "A"), Order::Greater);
}

TEST(Messages, EveryNumberHasAText) {
  EXPECT_EQ(failureMessage(53), "File not found");
  EXPECT_EQ(failureMessage(75), "Path/File access error");
  EXPECT_EQ(failureMessage(1), "Unprintable error");
  EXPECT_EQ(failureMessage(254), "Unprintable error");
  EXPECT_EQ(failureMessage(255), "Unprintable error");
}

TEST(FailureLocation, EachCallSiteKeepsItsOwnValue) {
  const auto first = std::source_location::current();
  const auto second = std::source_location::current();
  EXPECT_NE(locationOf(first), locationOf(second));
  EXPECT_EQ(locationOf(first), locationOf(first));
}

}  // namespace
}  // namespace melvane
