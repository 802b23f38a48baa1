// SPDX-License-Identifier: MIT
// The command line as a Linux user types it: paths with "/" (a directory named rol is no
// playlist option), -r, --help and --version in a pipe, and terminals that cannot place the
// cursor.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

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

TEST_F(RolDirectory, ALinuxPathToItListsItsSongsAndAsksNothing) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool fromScratch;  // else started elsewhere
  } cases[] = {
      {"absolute", {rol().string()}, false},
      {"absolute with a slash at the end", {rol().string() + "/"}, false},
      {"relative", {"music/rol"}, true},
      {"relative with a slash at the end", {"music/rol/"}, true},
      {"relative from here", {"./music/rol"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(startIn(c.fromScratch ? songs_.path() : elsewhere_.path(), c.arguments));
    ASSERT_TRUE(session.waitForRowText(1, kFirstRow));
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

// The command-line help begins with the banner, then these lines.
const std::vector<std::string> kHelpStart = {
    "",
    "This program will let you create a point DAT  file  containing  the  name of",
};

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

TEST(PlainAnswers, HelpGoesToStandardOutputWithoutATerminal) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    StartOptions options;
    options.arguments = {option, "ignored/r"};
    const DetachedRun run = runWithoutTerminal(options);
    EXPECT_EQ(run.exit, ExitStatus::exited(0));
    EXPECT_EQ(run.standardError, "");
    const std::vector<std::string> lines = linesOf(run.standardOutput);
    ASSERT_EQ(lines.size(), 16U) << run.standardOutput;
    EXPECT_TRUE(lines[0].starts_with("Melvane ")) << lines[0];
    EXPECT_EQ(lines[1], kHelpStart[0]);
    EXPECT_EQ(lines[2], kHelpStart[1]);
    EXPECT_EQ(lines[7], "Command line: /? Help");
    EXPECT_EQ(lines[15], "Any comment or the source code are also available from AUTHOR.");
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
  EXPECT_EQ(lines[2], kHelpStart[1]);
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

TEST(PlainAnswers, OnATerminalNothingIsWrittenToIt) {
  ScratchDirectory elsewhere;
  StartOptions options;
  options.arguments = {"--help"};
  options.standardOutput = elsewhere.path() / "out.txt";
  PtySession session(options);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(session.screen().received(), "");
  EXPECT_EQ(linesOf(elsewhere.read("out.txt")).size(), 16U);
}

// TERM unset or dumb: the program cannot place the cursor, and ends as with no terminal.
TEST(NoUsableTerminal, TermDumbOrUnsetIsDeviceUnavailableBeforeAnyOutput) {
  const struct {
    const char* name;
    bool unset;
    const char* term;
  } cases[] = {{"dumb", false, "dumb"}, {"empty", false, ""}, {"unset", true, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.writeSongFiles(3);
    StartOptions options;
    options.directory = directory.path();
    options.standardOutput = directory.path() / "out.txt";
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
    EXPECT_TRUE(report.starts_with("\r\nDevice unavailable in module MELVANE  at address "))
        << report;
  }
}

}  // namespace
}  // namespace melvane::e2e
