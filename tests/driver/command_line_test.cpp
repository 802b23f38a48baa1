// SPDX-License-Identifier: MIT
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "files/command_tail.h"
#include "files/directory_search.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;
using testing::TempDir;
using testing::WorkingDirectory;

// These tests check how a command tail turns into a search path, a search spec and a choice
// between loading a playlist and showing help, and how the searched directory is worded
// afterwards. The parse helper runs parseCommandLine with a scripted terminal in a temporary
// directory and hands back what came of it. Linux arguments first go through readCommandLine,
// whose tail and playlistOption are fed to parse. Its paths then go on to searchOf or
// searchedDirectoryName, which need the same CommandLine next to them.
TEST(RemoveAll, AdvancesPastEachRemoval) {
  const struct {
    const char* subject;
    const char* pattern;
    const char* result;
  } cases[] = {
      {"/R/R", "/R", "/R"},
      {"/R /R", "/R", " "},
      {"/RC:\\DOWNLOAD\\", "/R", "C:\\DOWNLOAD\\"},
      {"C:/ROLS", "/R", "C:OLS"},
      {"NONE", "/R", "NONE"},
      {"/R", "/R", ""},
      {"A/R/R/RB", "/R", "A/RB"},
  };
  for (const auto& c : cases) {
    std::string subject = c.subject;
    // The expected values fit a search that resumes one character past each removal. "/R/R" loses
    // its first pair, and the second slides to position 0, behind the search, so it stays. In "/R
    // /R" the second pair slides to position 1 and is still found.
    removeAll(subject, c.pattern);
    EXPECT_EQ(subject, c.result) << c.subject;
  }
}

// What one parse left behind. When help is shown, paths keeps its empty default, because
// parseCommandLine throws before the assignment happens.
struct Parsed {
  SearchPaths paths;
  bool loaded = false;
  bool help = false;
  std::string firstRow;
};

// Gives every tail the same surroundings: a playlist to load and the keys to name it. A tail that
// asks for no playlist leaves keys unread, and that is not checked here.
Parsed parse(std::string_view tail, bool playlistOption = false) {
  TempDir dir;
  dir.write("LIST.DAT", "A *A*\r\n");
  // Declared after dir, so it is destroyed before the directory it stands in.
  const WorkingDirectory cwd(dir.path());
  ScriptedTerminal terminal;
  // Typed in lower case though the file is LIST.DAT, so the load also relies on the drive matching
  // names without regard to case. The keys are queued up front because the scripted terminal
  // throws ScriptEnded when it is asked for a key it does not have.
  terminal.type("list.dat");
  terminal.type(characterKey(keycode::Enter));
  terminal.type(characterKey('k'));  // closes the help when it is shown
  Console console(terminal);
  const DosDrive drive;
  FileChannel channel(drive);
  auto loaded = std::make_unique<LoadedList>();
  Parsed parsed;
  try {
    parsed.paths = parseCommandLine(console, channel, tail, *loaded, playlistOption);
  } catch (const ProgramEnd&) {
    parsed.help = true;
  }
  parsed.loaded = loaded->playlistLoaded == 1;
  // Screen columns count from 1. Twenty of them are plenty for the program name that the help test
  // looks for at the start of the row.
  for (int c = 1; c <= 20; ++c)
    parsed.firstRow += static_cast<char>(console.screen().at(1, c).character);
  return parsed;
}

TEST(ParseCommandLine, SearchPathsFromTheTail) {
  const struct {
    const char* tail;
    const char* searchPath;
    bool loads;
  } cases[] = {
      {"", "", false},
      {"C:\\DOWNLOAD", "C:\\DOWNLOAD\\", false},
      {"C:\\DOWNLOAD\\", "C:\\DOWNLOAD\\", false},
      {"C:", "C:", false},
      {"SONGS", "SONGS\\", false},
      {"/R", "\\", true},
      {"/RC:\\DOWNLOAD\\", "C:\\DOWNLOAD\\", true},
      {"C:\\DOWNLOAD\\ /R", "C:\\DOWNLOAD\\ \\", true},
      {"/R C:\\DOWNLOAD\\", " C:\\DOWNLOAD\\", true},
      {"/R/R", "/R\\", true},
      {"C:/ROLS", "C:OLS\\", true},
      {"? ", "? \\", false},
      {"SONGS ", "SONGS \\", false},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.tail);
    EXPECT_FALSE(parsed.help) << c.tail;
    EXPECT_EQ(parsed.paths.searchPath, c.searchPath) << c.tail;
    EXPECT_EQ(parsed.paths.searchSpec, std::string(c.searchPath) + "*.rol") << c.tail;
    EXPECT_EQ(parsed.loaded, c.loads) << c.tail;
  }
}

// Linux arguments, through the tail they make, search where they point.
TEST(ParseCommandLine, LinuxArgumentsSearchWhereTheyPoint) {
  // Slashes inside a Linux path become backslashes before "/R" is looked for, so "songs/r" names a
  // directory and loads nothing. A path with a drive letter keeps its slashes, so "C:/ROLS" still
  // loses its "/R" and loads.
  const struct {
    std::vector<std::string> arguments;
    const char* searchPath;
    bool loads;
  } cases[] = {
      {{"/home/me/music/rol"}, "\\HOME\\ME\\MUSIC\\ROL\\", false},
      {{"/r", "/home/me/music/rol"}, "\\HOME\\ME\\MUSIC\\ROL\\", true},
      {{"/home/me/music/rol", "/r"}, "\\HOME\\ME\\MUSIC\\ROL\\", true},
      {{"-r", "/home/me/music/rol"}, "\\HOME\\ME\\MUSIC\\ROL\\", true},
      {{"rol/"}, "ROL\\", false},
      {{"/r/"}, "\\R\\", false},
      {{"songs/r"}, "SONGS\\R\\", false},
      {{"C:/ROLS"}, "C:OLS\\", true},
      {{"/rC:\\DOWNLOAD\\"}, "C:\\DOWNLOAD\\", true},
      {{"-r"}, "", true},  // the current directory, where "/r" alone is the root
      {{"-R"}, "", true},
      {{"-r", "songs"}, "SONGS\\", true},
      {{"songs", "-r"}, "SONGS\\", true},
      {{"-r", "/r"}, "\\", true},
      {{"-R", "rol/"}, "ROL\\", true},
      {{"--", "/r"}, "\\R\\", false},  // the directory /r
      {{"--", "-r"}, "-R\\", false},
      {{"-"}, "-\\", false},
  };
  for (const auto& c : cases) {
    const CommandLine line = readCommandLine(c.arguments);
    const std::string& tail = line.tail;
    // The option travels beside the tail and not in it. As text it would act like "/r", and "-r"
    // alone would search the root instead of the current directory.
    const Parsed parsed = parse(tail, line.playlistOption);
    EXPECT_FALSE(parsed.help) << tail;
    EXPECT_EQ(parsed.paths.searchPath, c.searchPath) << tail;
    EXPECT_EQ(parsed.loaded, c.loads) << tail;
  }
  // The slash before the question mark has to survive the conversion that turns "rol/" into
  // "ROL\", or help would not be recognised.
  const std::vector<std::string> help{"songs/?"};
  EXPECT_TRUE(parse(commandTail(help)).help);
}

TEST(ParseCommandLine, HelpComesBeforeEverythingElse) {
  // "/R/?" asks for both, and parse has the playlist's name queued, so a load that ran before the
  // help check would show up in parsed.loaded.
  for (const char* tail : {"/?", "?", "SONGS/?", "/R/?", "/? /R C:\\X"}) {
    const Parsed parsed = parse(tail);
    EXPECT_TRUE(parsed.help) << tail;
    EXPECT_FALSE(parsed.loaded) << tail;
    EXPECT_TRUE(parsed.firstRow.starts_with("Melvane")) << tail;
  }
}

// A Linux path the search path is made of is taken as Linux takes it: the entries of exactly
// its components' names, in DOS form. A DOS-form path, or a search path the options changed,
// stays as parsed.
TEST(SearchOf, ALinuxPathNamesTheEntriesOfItsOwnNames) {
  TempDir dir;
  // The two long names share their first letters, so their short forms differ in the number alone:
  // CHRIST~1 and CHRIST~2. Each directory holds a different song, which tells which of them was
  // searched.
  dir.write("music/christmas_2023/A.ROL");
  dir.write("music/christmas_2024/B.ROL");
  // If the arguments "/r", "/r", "x" were wrongly taken to name x, the search would find this song
  // instead of nothing.
  dir.write("x/C.ROL");
  const struct {
    std::vector<std::string> arguments;
    const char* searchPath;
    const char* firstSong;
  } cases[] = {
      {{"music/christmas_2024"}, "MUSIC\\CHRIST~2\\", "B.ROL"},
      {{"-r", "music/christmas_2024/"}, "MUSIC\\CHRIST~2\\", "B.ROL"},
      {{"music/christmas_2023", "/r"}, "MUSIC\\CHRIST~1\\", "A.ROL"},
      {{"--", "music/christmas_2024"}, "MUSIC\\CHRIST~2\\", "B.ROL"},
      {{"."}, ".\\", ""},
      // In DOS form as parsed, found by the 8.3 form, the first of the two.
      {{"music\\christmas_2024"}, "MUSIC\\CHRISTMAS_2024\\", "A.ROL"},
      {{"C:music/christmas_2024"}, "C:MUSIC/CHRISTMAS_2024\\", "A.ROL"},
      {{"/r", "/r", "x"}, "/RX\\", ""},  // no argument named /RX
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = readCommandLine(c.arguments);
    SCOPED_TRACE(line.tail);
    const SearchPaths parsed = parse(line.tail, line.playlistOption).paths;
    // Entered after parse, which works in a temporary directory of its own. searchOf and the
    // search need the directory with the music in it.
    const WorkingDirectory cwd(dir.path());
    DosDrive drive;
    const SearchPaths paths = searchOf(parsed, line, drive);
    EXPECT_EQ(paths.searchPath, c.searchPath);
    EXPECT_EQ(paths.searchSpec, std::string(c.searchPath) + "*.rol");
    // Running the search shows that the path leads to the intended directory, which comparing its
    // spelling could not.
    DirectorySearch search(drive);
    EXPECT_EQ(search.findFirst(paths.searchSpec), c.firstSong);
  }
}

// The words that tell why nothing was found name a directory: the one the user typed where the
// arguments named the directory searched, else the search path in DOS form.
TEST(SearchedDirectoryName, TheTypedPathOrTheSearchPathNeverNothing) {
  const struct {
    std::vector<std::string> arguments;
    // In DOS form the backslash that parsing added is dropped again, "C:OLS\" becoming "C:OLS",
    // but it stays where it stands for a root, as in "C:\" and "\".
    const char* name;
  } cases[] = {
      {{"songs/old"}, "songs/old"},
      {{"-r", "songs/old/"}, "songs/old/"},
      {{"songs/old", "/r"}, "songs/old"},
      {{"/r", "Songs"}, "Songs"},
      {{"--", "/r"}, "/r"},
      {{"C:\\Songs"}, "C:\\Songs"},
      {{"C:"}, "C:"},
      {{"/r", "/r"}, "/R"},
      {{"/r", "/r", "x"}, "/RX"},
      {{"/r/r"}, "/r/r"},  // the directory /r/r
      {{"C:/ROLS"}, "C:OLS"},
      {{"/rC:\\"}, "C:\\"},
      {{"/r"}, "\\"},
  };
  const DosDrive drive;
  for (const auto& c : cases) {
    const CommandLine line = readCommandLine(c.arguments);
    SCOPED_TRACE(line.tail);
    const SearchPaths parsed = parse(line.tail, line.playlistOption).paths;
    EXPECT_EQ(searchedDirectoryName(parsed, line, drive), c.name);
  }
  // With no path at all, the current directory is the one searched.
  TempDir dir;
  dir.write("songs/KEEP.TXT");
  const WorkingDirectory cwd(dir.path() / "songs");
  const CommandLine none = readCommandLine({});
  const std::string current = drive.currentDirectory();
  // Checked separately, because the comparison that follows shows just that two values agree, and
  // two equally wrong ones would agree as well.
  EXPECT_TRUE(current.ends_with("\\SONGS")) << current;
  // The argument parse("") moves to its own directory and has to be back in songs before the name
  // is worked out, or the two would differ.
  EXPECT_EQ(searchedDirectoryName(parse("").paths, none, drive), current);
}

}  // namespace
}  // namespace melvane
