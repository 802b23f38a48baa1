// SPDX-License-Identifier: MIT
#include "console/input_item.h"

#include <gtest/gtest.h>

namespace melvane {
namespace {

// Checks how singleItem reduces a typed line to its one item: blanks around it go, quotes protect
// commas and blanks, and a line with more than one item is refused.
struct ItemCase {
  const char* name;
  std::string_view line;
  std::optional<std::string> item;  // nothing: refused
};

// An empty string is an accepted answer and differs from nothing. A quote counts only at the start
// of the item, so a"b keeps it.
const ItemCase itemCases[] = {
    {"EmptyLine", "", ""},
    {"BlanksOnly", " \t\n  ", ""},
    {"BlanksAroundAName", "   songs.dat   ", "songs.dat"},
    {"LeadingTabAndLineFeedSkipped", "\t\n name", "name"},
    {"CaseKept", "My List.Dat", "My List.Dat"},
    {"QuoteInsideUnquotedText", "a\"b", "a\"b"},
    {"QuotedCommaAndBlanksKeptExactly", "  \" a, b \"  ", " a, b "},
    {"QuotedEmpty", "\"\"", ""},
    {"UnclosedQuoteRunsToTheEnd", "\"open, ended ", "open, ended "},
    {"CommaRefused", "a,b", std::nullopt},
    {"TrailingCommaRefused", "a,", std::nullopt},
    {"LoneCommaRefused", " , ", std::nullopt},
    {"TextAfterClosingQuoteRefused", "\"a\"b", std::nullopt},
    {"CommaAfterClosingQuoteRefused", "\"a\" ,", std::nullopt},
};

TEST(SingleItem, Rules) {
  for (const auto& c : itemCases) {
    EXPECT_EQ(singleItem(c.line), c.item) << c.name;
  }
}

}  // namespace
}  // namespace melvane
