// SPDX-License-Identifier: MIT
#include "driver/help_and_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace melvane {
namespace {

TEST(PlainAnswer, AnArgumentOfItsOwnAsksForIt) {
  const struct {
    std::vector<std::string> arguments;
    PlainAnswer answer;
  } cases[] = {
      {{}, PlainAnswer::None},
      {{"--help"}, PlainAnswer::Help},
      {{"-h"}, PlainAnswer::Help},
      {{"songs", "--help"}, PlainAnswer::Help},
      {{"--version"}, PlainAnswer::Version},
      {{"-V"}, PlainAnswer::Version},
      {{"-V", "--help"}, PlainAnswer::Version},  // the first one decides
      {{"./--help"}, PlainAnswer::None},         // a directory of that name
      {{"--HELP"}, PlainAnswer::None},
      {{"-v"}, PlainAnswer::None},
      {{"--help=x"}, PlainAnswer::None},
      {{"/?"}, PlainAnswer::None},  // the help screen of the terminal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainAnswerAsked(c.arguments), c.answer)
        << (c.arguments.empty() ? "(none)" : c.arguments.front());
  }
}

TEST(PlainAnswer, TheHelpIsSixteenLinesEndingInALineFeed) {
  const std::string text = plainCommandHelp();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_TRUE(text.starts_with("Melvane ")) << text;
  EXPECT_TRUE(text.ends_with("\nAny comment or the source code are also available from AUTHOR.\n"));
}

TEST(PlainAnswer, TheVersionIsOneLine) {
  EXPECT_TRUE(std::regex_match(versionLine(), std::regex("melvane [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << versionLine();
}

}  // namespace
}  // namespace melvane
