// SPDX-License-Identifier: MIT
#include "driver/help_and_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "browser/help_screens.h"

namespace melvane {
namespace {

// The command-line help's lines as the screen shows them, then the usage a Linux user looks
// for, word for word.
TEST(PlainAnswer, TheHelpIsTheScreensLinesThenTheUsage) {
  std::string expected;
  // The help lines carry no line ends of their own, so each gets one here.
  for (const std::string& line : commandHelpLines()) expected += line + "\n";
  expected +=
      "\n"
      "Usage: melvane [-r] [--] [DIRECTORY]\n"
      "  -r, -R         first load a playlist (its name is asked for), to edit it\n"
      "  -h, --help     show this help and end\n"
      "  -V, --version  show the version and end\n"
      "  --             end of the options: what follows is the directory\n"
      "Keys: arrows, Home, End, PgUp and PgDn move; Space tags; Enter writes the\n"
      "playlist; Esc ends; ? help; p plays a song; a plays the tagged songs; t tells\n"
      "how long they play; / finds a song; n finds the next one. See melvane(1).\n";
  const std::string text = plainCommandHelp();
  EXPECT_EQ(text, expected);
  // Sixteen help lines and nine lines of usage, counting the blank one between them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_TRUE(text.starts_with("Melvane ")) << text;
  // The text is meant for plain output, where a carriage return from the screen's lines would be
  // out of place.
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(PlainAnswer, TheVersionIsOneLine) {
  // regex_match has to cover the whole string, so a second line or a missing line end fails, as
  // does a version without exactly three numbers.
  EXPECT_TRUE(std::regex_match(versionLine(), std::regex("melvane [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << versionLine();
}

TEST(PlainAnswer, AnUnknownOptionIsNamedWithWhereToLook) {
  EXPECT_EQ(unknownOptionText("--bogus"),
            "melvane: unknown option '--bogus'\nTry 'melvane --help'.\n");
  // The program's name and the line end come from complaint itself, and callers pass the bare
  // words.
  EXPECT_EQ(complaint("no controlling terminal"), "melvane: no controlling terminal\n");
}

}  // namespace
}  // namespace melvane
