// SPDX-License-Identifier: MIT
#include "files/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvane {
namespace {

struct TailCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string tail;
};

TEST(CommandTail, JoinsCutsSkipsAndCapitalises) {
  const TailCase cases[] = {
      {"one argument keeps its blanks", {"   c:\\songs  /r"}, "C:\\SONGS  /R"},
      {"blanks only", {"   "}, ""},
      {"no arguments", {}, ""},
      {"arguments glue together", {"/r", "songs"}, "/RSONGS"},
      {"blanks inside the joined words", {" a", " b"}, "A B"},
      {"trailing blanks stay", {"x  "}, "X  "},
      {"a tab is not skipped", {"\tx"}, "\tX"},
      {"cut at carriage return", {"ab\rcd"}, "AB"},
      {"cut at NUL", {std::string("ab\0cd", 5)}, "AB"},
      {"cut in a later argument", {"ab", "c\rd"}, "ABC"},
      {"other bytes unchanged", {"\xc3\xa9z~1_"}, "\xc3\xa9Z~1_"},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(commandTail(c.arguments), c.tail) << c.what;
  }
}

// A call keeps nothing for the next: not a cut, not the capitals.
TEST(CommandTail, EachCallStartsAfresh) {
  const std::vector<std::string> cut{"ab\rcd", "ef"};
  const std::vector<std::string> whole{" songs", "/r"};
  EXPECT_EQ(commandTail(cut), "AB");
  EXPECT_EQ(commandTail(whole), "SONGS/R");
  EXPECT_EQ(commandTail(cut), "AB");
  EXPECT_EQ(commandTail({}), "");
  EXPECT_EQ(commandTail(whole), "SONGS/R");
}

}  // namespace
}  // namespace melvane
