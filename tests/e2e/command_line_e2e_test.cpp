// SPDX-License-Identifier: MIT
// The command line as a Linux user types it: paths with "/" (a directory named rol is no
// playlist option), -r, unknown options and "--", --help and --version in a pipe (and where they
// cannot be written), and terminals that cannot be used, with the reason on standard error.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "browser/help_screens.h"
#include "harness/detached_run.h"
#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFirstRow = "SONG0001      SONG0002      SONG0003";
constexpr std::size_t kNameColumns = 5 * 14;  // where a row of the grid shows names
// The report of failure 68 as standard output carries it.
const std::string kDeviceUnavailable =
    "\r\nDevice unavailable in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";

// The songs in <scratch>/music/rol, the program started in <scratch> or elsewhere.
class RolDirectory : public ::testing::Test {
 protected:
  RolDirectory() {
    fs::create_directories(rol());
    for (const std::string& name : songs_.writeSongFiles(3)) {
      fs::rename(songs_.path() / name, rol() / name);
    }
  }

  fs::path rol() const { return songs_.path() / "music" / "rol"; }

  StartOptions startIn(const fs::path& directory, std::vector<std::string> arguments) const {
    StartOptions options;
    options.directory = directory;
    options.arguments = std::move(arguments);
    return options;
  }

  ScratchDirectory songs_;
  ScratchDirectory elsewhere_;
};

// A Linux path is taken as Linux takes it: each component is the entry of exactly that name,
// whatever the 8.3 form would make of it (two directories sharing their first eight characters,
// a long name with a long extension); only a component that no entry has exactly goes by the
// DOS names (another case, a long name cut to 8.3).
TEST_F(RolDirectory, ALinuxPathToItListsItsSongsAndAsksNothing) {
  songs_.write("music/christmas_2023/WINTER23.ROL");
  songs_.write("music/christmas_2024/WINTER24.ROL");
  songs_.write("music/abcdefghij.ab12cd/UNPACKED.ROL");
  songs_.write("music/longdirectory/LONG.ROL");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool fromScratch;  // else started elsewhere
    std::string_view firstRow = kFirstRow;
  } cases[] = {
      {"absolute", {rol().string()}, false},
      {"absolute with a slash at the end", {rol().string() + "/"}, false},
      {"relative", {"music/rol"}, true},
      {"relative with a slash at the end", {"music/rol/"}, true},
      {"relative from here", {"./music/rol"}, true},
      {"the first of two sharing eight characters", {"music/christmas_2023"}, true, "WINTER23"},
      {"the second of them", {"music/christmas_2024"}, true, "WINTER24"},
      {"the second, absolute",
       {(songs_.path() / "music/christmas_2024").string()},
       false,
       "WINTER24"},
      {"a long name with a long extension", {"music/abcdefghij.ab12cd"}, true, "UNPACKED"},
      {"a component in other capitals", {"Music/ROL"}, true},
      {"a long component no entry has exactly", {"music/LongDirectoryName"}, true, "LONG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(startIn(c.fromScratch ? songs_.path() : elsewhere_.path(), c.arguments));
    ASSERT_TRUE(session.waitForRowText(1, c.firstRow));
    std::string names = session.screen().rowText(1).substr(0, kNameColumns);
    names.erase(names.find_last_not_of(' ') + 1);
    EXPECT_EQ(names, c.firstRow) << "the songs of that directory alone";
    EXPECT_EQ(session.screen().received().find("Enter the filename"), std::string::npos)
        << "no prompt";
    session.send(keys::kEsc);
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
    EXPECT_TRUE(session.terminalGivenBack());
  }
}

TEST_F(RolDirectory, TheOptionAsAWordOfItsOwnLoadsAPlaylistFirst) {
  elsewhere_.write("LIST.DAT", playlistLine("SONG0002"));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-r", rol().string()},
        std::vector<std::string>{rol().string(), "-R"},
        std::vector<std::string>{"/r", rol().string()},
        std::vector<std::string>{rol().string(), "/R"}}) {
    SCOPED_TRACE(arguments.front());
    PtySession session(startIn(elsewhere_.path(), arguments));
    ASSERT_TRUE(session.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
    session.send("list.dat" + std::string(keys::kEnter));
    ASSERT_TRUE(session.waitForRowText(1, kFirstRow));
    // SONG0002 starts out tagged: bright white on magenta.
    EXPECT_EQ(session.screen().cell(1, 15).background, 5);
    session.send(std::string(keys::kEnter) + "out.dat" + std::string(keys::kEnter));
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
    EXPECT_EQ(elsewhere_.read("OUT.DAT"), playlistLine("SONG0002"));
  }
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "(no line feed)");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// --help's text: the command-line help's lines, then the usage.
std::vector<std::string> helpWithUsage() {
  std::vector<std::string> lines = commandHelpLines();
  lines.insert(
      lines.end(),
      {"", "Usage: melvane [-r] [--] [DIRECTORY]",
       "  -r, -R         first load a playlist (its name is asked for), to edit it",
       "  -h, --help     show this help and end", "  -V, --version  show the version and end",
       "  --             end of the options: what follows is the directory",
       "Keys: arrows, Home, End, PgUp and PgDn move; Space tags; Enter writes the",
       "playlist; Esc ends; ? help; p plays a song; a plays the tagged songs; t tells",
       "how long they play; / finds a song; n finds the next one. See melvane(1)."});
  return lines;
}

TEST(PlainAnswers, HelpGoesToStandardOutputWithoutATerminal) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    StartOptions options;
    options.arguments = {option, "ignored/r"};
    const DetachedRun run = runWithoutTerminal(options);
    EXPECT_EQ(run.exit, ExitStatus::exited(0));
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(linesOf(run.standardOutput), helpWithUsage());
  }
}

TEST(PlainAnswers, HelpThroughHeadEndsWithStatusZero) {
  StartOptions options;
  options.program = "/bin/bash";
  // pipefail: the pipeline's status is the program's when head's is 0.
  options.arguments = {"-c", "set -o pipefail; \"$0\" --help | head -n 3", MELVANE_BINARY};
  const DetachedRun run = runWithoutTerminal(options);
  EXPECT_EQ(run.exit, ExitStatus::exited(0)) << run.standardError;
  const std::vector<std::string> lines = linesOf(run.standardOutput);
  ASSERT_EQ(lines.size(), 3U) << run.standardOutput;
  EXPECT_EQ(lines[2], commandHelpLines()[2]);
}

TEST(PlainAnswers, VersionIsOneLine) {
  for (const char* option : {"--version", "-V"}) {
    SCOPED_TRACE(option);
    StartOptions options;
    options.arguments = {option};
    const DetachedRun run = runWithoutTerminal(options);
    EXPECT_EQ(run.exit, ExitStatus::exited(0));
    const std::vector<std::string> lines = linesOf(run.standardOutput);
    ASSERT_EQ(lines.size(), 1U) << run.standardOutput;
    EXPECT_TRUE(lines[0].starts_with("melvane ")) << lines[0];
    EXPECT_EQ(lines[0].find_first_not_of("0123456789.", 8), std::string::npos) << lines[0];
  }
}

// A full disk or a pipe whose reader has gone: one line naming the error, status 255, and no
// death by SIGPIPE.
TEST(PlainAnswers, AnAnswerThatCannotBeWrittenNamesTheErrorWithStatus255) {
  const struct {
    const char* option;
    bool closedPipe;  // else /dev/full
    const char* line;
  } cases[] = {
      {"--help", false, "melvane: cannot write the help: No space left on device\n"},
      {"--help", true, "melvane: cannot write the help: Broken pipe\n"},
      {"-V", false, "melvane: cannot write the version: No space left on device\n"},
      {"--version", true, "melvane: cannot write the version: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.closedPipe ? " into a closed pipe" : " >/dev/full"));
    StartOptions options;
    options.arguments = {c.option};
    if (c.closedPipe) {
      options.standardOutputClosedPipe = true;
    } else {
      options.standardOutput = "/dev/full";
    }
    const DetachedRun run = runWithoutTerminal(options);
    EXPECT_EQ(run.exit, ExitStatus::exited(255));
    EXPECT_EQ(run.standardError, c.line);
  }
}

TEST(PlainAnswers, OnATerminalNothingIsWrittenToIt) {
  ScratchDirectory elsewhere;
  StartOptions options;
  options.arguments = {"--help"};
  options.standardOutput = elsewhere.path() / "out.txt";
  PtySession session(options);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(session.screen().received(), "");
  EXPECT_EQ(linesOf(elsewhere.read("out.txt")), helpWithUsage());
}

// What one run left: its status, standard error, the bytes its terminal received.
struct Ran {
  ExitStatus exit;
  std::string standardError;
  std::string received;
  ::testing::AssertionResult firstRowShown = ::testing::AssertionSuccess();
};

// Runs the program in the directory; when a first row is expected, waits until row 1 begins
// with it (a song's name, or the whole row), then Esc when the program is still on.
Ran runIn(const ScratchDirectory& directory, const std::vector<std::string>& arguments,
          const char* firstRow) {
  StartOptions options = startIn(directory.path(), arguments);
  options.standardError = directory.path() / "err.txt";
  PtySession session(options);
  Ran ran;
  if (firstRow != nullptr) {
    const std::string shown(firstRow);
    ran.firstRowShown = session.waitFor(
        [&] {
          const std::string row = session.screen().rowText(1);
          return row == shown || row.starts_with(shown + " ");
        },
        kDefaultTimeout, shown);
    if (session.status() == ExitStatus::running()) session.send(keys::kEsc);
  }
  ran.exit = session.waitForExit();
  ran.standardError = directory.read("err.txt");
  ran.received = session.screen().received();
  return ran;
}

// The options are looked at before anything else: an unknown one is refused on standard error
// with status 2, the terminal untouched. After "--" every argument is a path.
TEST(Options, AnUnknownOneIsRefusedAndDashDashEndsThem) {
  ScratchDirectory directory;
  directory.write("SONG0001.ROL");
  for (const char* name : {"-r", "-", "--help", "-x"}) {
    directory.write(std::string(name) + "/" + name + ".ROL");  // a song named as its directory
  }
  const auto refused = [](const char* option) {
    return "melvane: unknown option '" + std::string(option) + "'\nTry 'melvane --help'.\n";
  };
  const struct {
    std::vector<std::string> arguments;
    std::string standardError;
    int status;
    const char* firstRow;  // the songs listed: the directory searched; null: nothing shown
  } cases[] = {
      {{"--bogus"}, refused("--bogus"), 2, nullptr},
      {{"-x"}, refused("-x"), 2, nullptr},
      {{"songs", "--verbose"}, refused("--verbose"), 2, nullptr},
      {{"--help", "--bogus"}, refused("--bogus"), 2, nullptr},
      {{"-r", "-x", "-y"}, refused("-x"), 2, nullptr},
      {{"--help=x"}, refused("--help=x"), 2, nullptr},
      {{"-rx"}, refused("-rx"), 2, nullptr},
      {{"-"}, "", 0, "-"},
      {{"--", "-r"}, "", 0, "-R"},
      {{"--", "--help"}, "", 0, "--HELP"},
      {{"--", "-x"}, "", 0, "-X"},
      {{"--"}, "", 0, "SONG0001"},
      {{"--", "/r"}, "melvane: no directory /r\n", 0, kNoSongs.data()},  // the directory /r
  };
  for (const auto& c : cases) {
    std::string typed;
    for (const std::string& argument : c.arguments) typed += " " + argument;
    SCOPED_TRACE("melvane" + typed);
    const Ran ran = runIn(directory, c.arguments, c.firstRow);
    EXPECT_EQ(ran.exit, ExitStatus::exited(c.status));
    EXPECT_EQ(ran.standardError, c.standardError);
    if (c.firstRow == nullptr) {
      EXPECT_EQ(ran.received, "") << "the terminal never opened";
    } else {
      EXPECT_TRUE(ran.firstRowShown);
      EXPECT_EQ(ran.received.find(kLoaderPrompt), std::string::npos) << "no playlist asked for";
    }
  }
}

// No song found because the directory named is not there or is no directory: the screen and
// the status as for an empty directory, and once the terminal is given back, one line on
// standard error that says why, naming the path as it was typed. -r alone asks for the playlist
// and searches the current directory.
TEST(NoSongs, TheReasonFollowsOnStandardErrorForAMissingDirectoryOrAFile) {
  ScratchDirectory directory;
  directory.write("README.md", "words");
  directory.write("songs/empty/KEEP.TXT");
  directory.write("SONG0001.ROL");
  directory.write("SONG0002.ROL");
  directory.write("LIST.DAT", playlistLine("SONG0001"));
  fs::create_symlink(directory.path() / "nowhere", directory.path() / "gone");
  const struct {
    std::vector<std::string> arguments;
    const char* standardError;
    const char* firstRow;
    bool loads = false;  // the tail holds the playlist option: LIST.DAT is loaded first
  } cases[] = {
      {{"songs/old"}, "melvane: no directory songs/old\n", kNoSongs.data()},
      {{"/no/such/dir"}, "melvane: no directory /no/such/dir\n", kNoSongs.data()},
      {{"README.md"}, "melvane: README.md is not a directory\n", kNoSongs.data()},
      {{"gone"}, "melvane: no directory gone\n", kNoSongs.data()},
      {{"songs/empty"}, "", kNoSongs.data()},
      // The option twice leaves "/R" of the tail, the directory searched: named as searched.
      {{"/r", "/r"}, "melvane: no directory /R\n", kNoSongs.data(), true},
      {{"/r", "/r", "x"}, "melvane: no directory /RX\n", kNoSongs.data(), true},
  };
  for (const auto& c : cases) {
    std::string typed;
    for (const std::string& argument : c.arguments) typed += " " + argument;
    SCOPED_TRACE("melvane" + typed);
    StartOptions options;
    options.directory = directory.path();
    options.arguments = c.arguments;
    options.standardError = directory.path() / "err.txt";
    PtySession session(options);
    if (c.loads) {
      ASSERT_TRUE(session.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
      session.send("list.dat" + std::string(keys::kEnter));
    }
    EXPECT_TRUE(session.waitForRowText(c.loads ? 2 : 1, c.firstRow));  // below the prompt
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
    EXPECT_TRUE(session.terminalGivenBack());
    EXPECT_EQ(directory.read("err.txt"), c.standardError);
  }
  // With standard error on the terminal the line comes after everything the program drew.
  StartOptions options;
  options.directory = directory.path();
  options.arguments = {"songs/old"};
  PtySession session(options);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  const std::string received = session.screen().received();
  const auto restored = received.rfind("\x1b[?25h");  // the cursor shown again: the last restore
  ASSERT_NE(restored, std::string::npos) << received;
  EXPECT_EQ(received.find("melvane: no directory songs/old\n", restored), restored + 6) << received;
  EXPECT_TRUE(session.screen().rowText(1).starts_with(kNoSongs));

  // -r alone: the playlist first, then the current directory's songs.
  options.arguments = {"-r"};
  PtySession loading(options);
  ASSERT_TRUE(loading.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
  loading.send("list.dat" + std::string(keys::kEnter));
  ASSERT_TRUE(loading.waitForRowText(1, "SONG0001"));
  loading.send(keys::kRight);
  EXPECT_TRUE(loading.waitFor([&] { return loading.screen().cell(1, 1).background == kMagenta; },
                              kDefaultTimeout, "SONG0001 tagged by the list"));
  loading.send(keys::kEsc);
  EXPECT_EQ(loading.waitForExit(), ExitStatus::exited(0));
}

// TERM unset or dumb: the program cannot place the cursor, and ends as with no terminal.
TEST(NoUsableTerminal, TermDumbOrUnsetIsDeviceUnavailableBeforeAnyOutput) {
  const struct {
    const char* name;
    bool unset;
    const char* term;
    const char* reason;
  } cases[] = {
      {"dumb", false, "dumb", "melvane: TERM=dumb cannot place the cursor\n"},
      {"empty", false, "", "melvane: TERM is empty, so the cursor cannot be placed\n"},
      {"unset", true, nullptr, "melvane: TERM is not set, so the cursor cannot be placed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.writeSongFiles(3);
    StartOptions options;
    options.directory = directory.path();
    options.standardOutput = directory.path() / "out.txt";
    options.standardError = directory.path() / "err.txt";
    if (c.unset) {
      options.program = "/usr/bin/env";
      options.arguments = {"-u", "TERM", MELVANE_BINARY};
    } else {
      options.environment = {{"TERM", c.term}};
    }
    PtySession session(options);
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(255));
    EXPECT_EQ(session.screen().received(), "") << "nothing written to the terminal";
    EXPECT_TRUE(session.modesRestored());
    const std::string report = directory.read("out.txt");
    EXPECT_TRUE(matchesWhole(report, kDeviceUnavailable)) << report;
    EXPECT_EQ(directory.read("err.txt"), c.reason);
  }
}

// With standard error on the terminal, the reason is all the terminal receives.
TEST(NoUsableTerminal, TheReasonIsAllATerminalShows) {
  ScratchDirectory directory;
  StartOptions options = startIn(directory.path());
  options.standardOutput = directory.path() / "out.txt";
  options.environment = {{"TERM", "dumb"}};
  PtySession session(options);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(255));
  EXPECT_EQ(session.screen().received(), "melvane: TERM=dumb cannot place the cursor\r\n");
}

}  // namespace
}  // namespace melvane::e2e
