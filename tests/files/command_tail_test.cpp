// SPDX-License-Identifier: MIT
#include "files/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvane {
namespace {

// Checks how command-line arguments become the one capitalised text of a DOS command tail, and
// what else is read from the same arguments: whether the playlist was asked for, the path as
// typed, and the tail of the paths without the options. Most tests are tables of arguments and
// expected results, run in a loop that labels a failure with its row. The functions take the whole
// argument list and return a value, so rows need no set-up.
struct TailCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string tail;
};

TEST(CommandTail, JoinsCutsSkipsAndCapitalises) {
  // Arguments are joined with no blank between them, and leading blanks are dropped from the
  // joined text, not from each argument: " a" and " b" give "A B". A carriage return or NUL ends
  // the tail, so whatever follows it is lost.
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
  // The carriage return loses "ef" as well as "cd". A cut carried into the next call would shorten
  // the result for the second list.
  const std::vector<std::string> cut{"ab\rcd", "ef"};
  const std::vector<std::string> whole{" songs", "/r"};
  EXPECT_EQ(commandTail(cut), "AB");
  EXPECT_EQ(commandTail(whole), "SONGS/R");
  EXPECT_EQ(commandTail(cut), "AB");
  EXPECT_EQ(commandTail({}), "");
  EXPECT_EQ(commandTail(whole), "SONGS/R");
}

// Linux paths: no "/R" may stand inside one; DOS forms and the options are taken as typed.
TEST(CommandTail, LinuxPathsTurnTheirSlashesIntoBackslashes) {
  // An argument spelled exactly /r, /R or /? keeps its slash. In " /r" the blank makes it a path:
  // the slash turns, and the blank is then dropped as a leading one, which leaves "\R". With "-r",
  // "a/" and "b" the option adds nothing and the rest join as "A\B".
  const TailCase cases[] = {
      {"an absolute Linux path", {"/home/me/music/rol"}, "\\HOME\\ME\\MUSIC\\ROL"},
      {"the option before it", {"/r", "/home/me/music/rol"}, "/R\\HOME\\ME\\MUSIC\\ROL"},
      {"the option after it", {"/home/me/music/rol", "/r"}, "\\HOME\\ME\\MUSIC\\ROL/R"},
      {"a relative path ending in a slash", {"rol/"}, "ROL\\"},
      {"a slash before ? still asks for help", {"songs/?"}, "SONGS/?"},
      {"a directory named r", {"/r/"}, "\\R\\"},
      {"a component that begins with r", {"songs/r"}, "SONGS\\R"},
      {"a drive letter: DOS form", {"C:/ROLS"}, "C:/ROLS"},
      {"a backslash: DOS form, glued option kept", {"/rC:\\DOWNLOAD\\"}, "/RC:\\DOWNLOAD\\"},
      {"the option in capitals", {"/R", "songs"}, "/RSONGS"},
      {"the help option", {"/?"}, "/?"},
      {"a lone question mark", {"?"}, "?"},
      {"-r is the option and names no directory", {"-r", "rol"}, "ROL"},
      {"-R likewise", {"-R", "rol"}, "ROL"},
      {"-r alone gives nothing", {"-r"}, ""},
      {"-r beside the DOS option", {"-r", "/r"}, "/R"},
      {"- alone is a path", {"-"}, "-"},
      {"blanks before a slash make it a path", {" /r"}, "\\R"},
      {"a path with blanks keeps them", {"/my songs/"}, "\\MY SONGS\\"},
      {"a slash at the end of a later argument", {"-r", "a/", "b"}, "A\\B"},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(commandTail(c.arguments), c.tail) << c.what;
  }
}

// After "--" every argument is a path, the options' spellings too; "/?" still asks for the
// help, as inside any path.
TEST(CommandTail, AfterTheEndOfOptionsEveryArgumentIsAPath) {
  // The second "--" is no marker any more and reaches the tail as a path. "/r" turns into "\R"
  // here, where ahead of the marker it would stay "/R".
  const TailCase cases[] = {
      {"-r is a directory", {"--", "-r"}, "-R"},
      {"--help is a directory", {"--", "--help"}, "--HELP"},
      {"/r is the directory /r", {"--", "/r"}, "\\R"},
      {"/R likewise", {"--", "/R"}, "\\R"},
      {"only the first -- ends the options", {"--", "--"}, "--"},
      {"options before it still count", {"-r", "--", "-r"}, "-R"},
      {"a Linux path as before", {"--", "music/rol"}, "MUSIC\\ROL"},
      {"a DOS form as typed", {"--", "C:/ROLS"}, "C:/ROLS"},
      {"/? asks for the help", {"--", "songs/?"}, "SONGS/?"},
      {"-- alone gives nothing", {"--"}, ""},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(commandTail(c.arguments), c.tail) << c.what;
  }
}

// -r asks for the playlist only before "--"; the path is what the user typed for the directory.
TEST(CommandTail, ThePlaylistOptionAndTheTypedPath) {
  // Unlike the tail, the typed path keeps its small letters and its slashes. Options are left out
  // of it, so "/r" with "songs" gives "songs" and no playlist.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool playlist;
    std::string path;
  } cases[] = {
      {"nothing", {}, false, ""},
      {"-r alone", {"-r"}, true, ""},
      {"-R before a path", {"-R", "songs/old"}, true, "songs/old"},
      {"-r after a path", {"songs/old", "-r"}, true, "songs/old"},
      {"the DOS option is not -r", {"/r", "songs"}, false, "songs"},
      {"the help option is no path", {"/?"}, false, ""},
      {"-r after -- is a path", {"--", "-r"}, false, "-r"},
      {"-r before -- counts", {"-r", "--", "-x"}, true, "-x"},
      {"paths join as the tail joins them", {"my", " songs"}, false, "my songs"},
      {"a DOS form as typed", {"C:\\Songs\\"}, false, "C:\\Songs\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asksForPlaylist(c.arguments), c.playlist) << c.what;
    EXPECT_EQ(typedPath(c.arguments), c.path) << c.what;
  }
}

// What the paths alone put in the tail, options left out, and whether they are Linux paths.
TEST(CommandTail, ThePathsAloneAndTheirForm) {
  // The Linux flag needs at least one path and no path in DOS form: options alone give false, and
  // "C:\" beside "songs" makes it false for the whole list.
  const struct {
    std::vector<std::string> arguments;
    const char* pathTail;
    bool linux;
  } cases[] = {
      {{}, "", false},
      {{"-r"}, "", false},
      {{"/r", "/r"}, "", false},
      {{"/r", "/r", "x"}, "X", true},
      {{"music/christmas_2024", "/R"}, "MUSIC\\CHRISTMAS_2024", true},
      {{"--", "/r"}, "\\R", true},
      {{"  songs"}, "  SONGS", true},  // blanks kept: the tail would drop them
      {{"my", " songs"}, "MY SONGS", true},
      {{"C:/ROLS"}, "C:/ROLS", false},
      {{"songs\\old"}, "SONGS\\OLD", false},
      {{"songs", "C:\\"}, "SONGSC:\\", false},  // one path in DOS form: no Linux path
  };
  for (const auto& c : cases) {
    // The rows have no description, so the tail of their arguments labels a failure.
    SCOPED_TRACE(commandTail(c.arguments));
    EXPECT_EQ(pathTail(c.arguments), c.pathTail);
    EXPECT_EQ(namesLinuxPath(c.arguments), c.linux);
  }
}

TEST(CommandTail, ALongArgumentListIsCutToOneText) {
  // The limit falls on the joined text: 40,000 arguments of one letter give the first 32,767
  // letters.
  const std::vector<std::string> arguments(40'000, "a");
  EXPECT_EQ(commandTail(arguments), std::string(32'767, 'A'));
}

}  // namespace
}  // namespace melvane
