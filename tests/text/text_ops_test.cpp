// SPDX-License-Identifier: MIT
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <array>

#include "support/failure_of.h"
#include "text/failure.h"
#include "text/messages.h"

namespace melvane {
namespace {

using testing::failureOf;

// Positions count from 1 and 0 means not found. An empty text is found at 1, except in another
// empty text, where the answer is 0. Of several matches the first counts: "/R" stands at 2 and 5,
// and 2 is given.
TEST(TextOps, FindTextEdges) {
  EXPECT_EQ(findText("", ""), 0);
  EXPECT_EQ(findText("", "A"), 0);
  EXPECT_EQ(findText("ABC", ""), 1);
  EXPECT_EQ(findText("A/RB/R", "/R"), 2);
  EXPECT_EQ(findText("abc", "ABC"), 0);
  EXPECT_EQ(findText("AB", "ABC"), 0);
}

TEST(TextOps, PartsAtTheirEdges) {
  // Lengths beyond the end are cut to what is there, and middlePart counts its start from 1: start
  // 4 with length 5 leaves only the "G".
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
  // Start 0 fails because positions begin at 1, whereas a start past the end merely gives an empty
  // text.
  EXPECT_EQ(failureOf([] { middlePart("A", 0, 1); }), 5);
  EXPECT_EQ(failureOf([] { middlePart("A", 1, -1); }), 5);
  EXPECT_EQ(failureOf([] { charOfCode(256); }), 5);
  EXPECT_EQ(failureOf([] { charOfCode(-1); }), 5);
  const std::string big(MaxTextLength, 'x');
  // One character over the limit fails; joining nothing to a text of exactly MaxTextLength still
  // fits.
  EXPECT_EQ(failureOf([&] { joinText(big, "y"); }), 5);
  EXPECT_EQ(joinText(big, "").size(), MaxTextLength);
}

TEST(TextOps, CapitalsChangeOnlyTheSmallLetters) {
  // The backquote and the brace are the ASCII neighbours of a and z, so they catch a range that is
  // off by one. Bytes above 127 must pass unchanged.
  EXPECT_EQ(toCapitals("abz{`@ AZ\xe9\xff/r"), "ABZ{`@ AZ\xe9\xff/R");
  // Built with an explicit length, since a literal "\0" would be compared as an empty text.
  EXPECT_EQ(charOfCode(0), std::string(1, '\0'));
  EXPECT_EQ(charOfCode(255), "\xff");
}

TEST(TextOps, CompareIsBytewiseUnsignedAndCaseCounts) {
  EXPECT_EQ(compareText("song", "SONG"), Order::Greater);
  EXPECT_EQ(compareText("SONG", "SONG"), Order::Equal);
  EXPECT_EQ(compareText("SON", "SONG"), Order::Less);
  // As an unsigned byte 0x80 is 128 and sorts after "A", which is 65; as a signed char it would be
  // -128 and sort before it.
  EXPECT_EQ(compareText("\x80", "A"), Order::Greater);
  EXPECT_EQ(compareText("", ""), Order::Equal);
  EXPECT_EQ(compareText("A ", "A"), Order::Greater);
}

TEST(Messages, EveryNumberHasAText) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {11, "Division by zero"},
      {14, "Out of string space"},
      {24, "Device timeout"},
      {25, "Device fault"},
      {27, "Out of paper"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {255, "Unprintable error"},
      {0, "Unprintable error"},
      {1, "Unprintable error"},
      {254, "Unprintable error"},
      {-1, "Unprintable error"},
      {1000, "Unprintable error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureMessage(c.number), c.text) << c.number;
    // The byte just past the view must be zero, so that data() can also be used as a C string.
    EXPECT_EQ(failureMessage(c.number).data()[failureMessage(c.number).size()], '\0') << c.number;
  }
}

TEST(FailureLocation, EachCallSiteKeepsItsOwnValue) {
  const auto first = std::source_location::current();
  const auto second = std::source_location::current();
  EXPECT_NE(locationOf(first), locationOf(second));
  // The segment stands for the file, the offset for the place in it.
  EXPECT_EQ(locationOf(first).segment, locationOf(second).segment);
  // Two calls on one line still differ.
  const std::array sameLine{std::source_location::current(), std::source_location::current()};
  // File, function and line are the same for both, so the column is what has to make the offsets
  // differ.
  EXPECT_NE(locationOf(sameLine[0]).offset, locationOf(sameLine[1]).offset);
}

}  // namespace
}  // namespace melvane
