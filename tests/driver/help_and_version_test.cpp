// SPDX-License-Identifier: MIT
#include "driver/help_and_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace melvane {
namespace {

// Pins the exact shape of the text printed outside the screen: the help, the version line and the
// error messages. Each ends in a line feed and the help has no carriage return.
TEST(PlainAnswer, TheHelpIsSixteenLinesEndingInALineFeed) {
  const std::string text = plainCommandHelp();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.starts_with("Melvane ")) << text;
  EXPECT_TRUE(text.ends_with("\nAny comment or the source code are also available from AUTHOR.\n"));
}

TEST(PlainAnswer, TheVersionIsOneLine) {
  // regex_match must cover the whole string, so text before the name or after the line feed fails,
  // as would "melvane 1.2\n" with only two numbers.
  EXPECT_TRUE(std::regex_match(versionLine(), std::regex("melvane [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << versionLine();
}

TEST(PlainAnswer, AnUnknownOptionIsNamedWithWhereToLook) {
  EXPECT_EQ(unknownOptionText("--bogus"),
            "melvane: unknown option '--bogus'\nTry 'melvane --help'.\n");
  EXPECT_EQ(complaint("no controlling terminal"), "melvane: no controlling terminal\n");
}

}  // namespace
}  // namespace melvane
