// SPDX-License-Identifier: MIT
// Writing and editing playlists on a real terminal, and the ways a run ends at the file-name
// prompts: the command-line help, failures, Ctrl+C and signals.
#include <regex.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

// The report line of a failure; the module field "MELVANE " ends in a blank and " at address "
// begins with one.
std::string reportPattern(std::string_view message) {
  return "^" + std::string(message) + " in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}$";
}

// Every entry below the directory, with the bytes of the files.
std::map<std::string, std::string> contents(const ScratchDirectory& directory) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory.path())) {
    const std::string name = entry.path().lexically_relative(directory.path()).string();
    entries[name] = entry.is_regular_file() ? directory.read(name) : "(not a file)";
  }
  return entries;
}

// The songs go to the subdirectory SONGS of the program's working directory, where the
// playlists are: with the playlist option alone the program would search the root directory.
void writeSongs(const ScratchDirectory& directory, int count) {
  std::filesystem::create_directory(directory.path() / "SONGS");
  for (const std::string& name : directory.writeSongFiles(count)) {
    std::filesystem::rename(directory.path() / name, directory.path() / "SONGS" / name);
  }
}

const std::vector<std::string> kBrowse = {"songs"};
const std::vector<std::string> kLoadThenBrowse = {"/r", "songs"};

StartOptions startIn(const ScratchDirectory& directory, std::vector<std::string> arguments) {
  StartOptions options;
  options.directory = directory.path();
  options.arguments = std::move(arguments);
  return options;
}

// Waits for a file-name prompt on row 1, whose text there ends before the prompt's last blank.
::testing::AssertionResult waitForPrompt(PtySession& session, std::string_view prompt) {
  return session.waitForRowText(1, prompt.substr(0, prompt.size() - 1));
}

// Waits for the first page of the browser, tags the first song and asks for the playlist.
::testing::AssertionResult reachWriterPrompt(PtySession& session) {
  if (auto shown = session.waitForRowText(1, "SONG0001"); !shown) return shown;
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  return waitForPrompt(session, kWriterPrompt);
}

::testing::AssertionResult reachPrompt(PtySession& session, std::string_view prompt) {
  return prompt == kWriterPrompt ? reachWriterPrompt(session) : waitForPrompt(session, prompt);
}

// Whether the browser shows seven songs (five on row 1, two on row 2) with these tagged and the
// cursor on the given one.
::testing::AssertionResult showsSevenSongs(const ScreenEmulator& screen,
                                           const std::set<int>& tagged, int cursor) {
  for (int song = 1; song <= 7; ++song) {
    const int row = (song - 1) / 5 + 1;
    const int col = (song - 1) % 5 * 14 + 1;
    const Cell cell = screen.cell(row, col);
    const bool cursorThere = cell.background == kBlue && cell.foreground == kLightGrey;
    const bool taggedThere = cell.background == kMagenta && cell.foreground == kBrightWhite;
    const bool plainThere = cell.background == kBlack && cell.foreground == kLightGrey;
    const bool right = song == cursor          ? cursorThere
                       : tagged.contains(song) ? taggedThere
                                               : plainThere;
    const std::string text = screen.rowText(row) + std::string(80, ' ');
    if (text.substr(static_cast<std::size_t>(col - 1), 8) != "SONG000" + std::to_string(song) ||
        !right) {
      return ::testing::AssertionFailure()
             << "SONG000" << song << " at row " << row << ", col " << col << " is "
             << cell.foreground << " on " << cell.background;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForSevenSongs(PtySession& session, const std::set<int>& tagged,
                                             int cursor) {
  ::testing::AssertionResult waited = session.waitFor(
      [&] { return static_cast<bool>(showsSevenSongs(session.screen(), tagged, cursor)); },
      kDefaultTimeout, "the seven songs in their colours");
  if (!waited) waited << "\n" << showsSevenSongs(session.screen(), tagged, cursor).message();
  return waited;
}

TEST(Playlist, WritesTheTaggedSongsThenLoadsEditsAndRewritesThem) {
  ScratchDirectory directory;
  writeSongs(directory, 7);
  std::map<std::string, std::string> expected = contents(directory);
  {
    SCOPED_TRACE("a new playlist");
    PtySession session(startIn(directory, kBrowse));
    ASSERT_TRUE(waitForSevenSongs(session, {}, 1));
    // SONG0006 first: the file lists the songs in the order of the grid, not of the tagging.
    session.send(std::string(keys::kDown) + std::string(keys::kSpace) + std::string(keys::kUp) +
                 std::string(keys::kSpace) + std::string(keys::kRight) + std::string(keys::kSpace));
    ASSERT_TRUE(waitForSevenSongs(session, {2, 4, 6}, 5));
    session.send(keys::kEnter);
    ASSERT_TRUE(waitForPrompt(session, kWriterPrompt));
    EXPECT_EQ(session.screen().rowText(2), "") << "the browser's screen is cleared";
    session.send("mylist.dat\r");
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
    EXPECT_TRUE(session.terminalGivenBack());
    EXPECT_EQ(session.screen().rowText(1), std::string(kWriterPrompt) + "mylist.dat");
  }
  expected["MYLIST.DAT"] =
      "SONG0002      *SONG0002*\r\n"
      "SONG0004      *SONG0004*\r\n"
      "SONG0006      *SONG0006*\r\n";
  ASSERT_EQ(contents(directory), expected) << "MYLIST.DAT in capitals and nothing else";

  {
    SCOPED_TRACE("the playlist loaded, edited and written over itself");
    PtySession session(startIn(directory, kLoadThenBrowse));
    ASSERT_TRUE(waitForPrompt(session, kLoaderPrompt));
    session.send("mylist.dat\r");
    ASSERT_TRUE(waitForSevenSongs(session, {2, 4, 6}, 1));
    // Right three times to SONG0004, Space to untag it, Right twice to SONG0007, Space to tag it
    // (the move past the last song is refused) and Left, so that its tag shows.
    session.send(std::string(keys::kRight) + std::string(keys::kRight) + std::string(keys::kRight) +
                 std::string(keys::kSpace) + std::string(keys::kRight) + std::string(keys::kRight) +
                 std::string(keys::kSpace) + std::string(keys::kLeft));
    ASSERT_TRUE(waitForSevenSongs(session, {2, 6, 7}, 6));
    session.send(keys::kEnter);
    ASSERT_TRUE(waitForPrompt(session, kWriterPrompt));
    session.send("mylist.dat\r");
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  }
  expected["MYLIST.DAT"] =
      playlistLine("SONG0002") + playlistLine("SONG0006") + playlistLine("SONG0007");
  EXPECT_EQ(contents(directory), expected) << "the old file replaced, no other file left";
}

TEST(CommandLineHelp, ShowsTheHelpAndEndsAfterAKey) {
  ScratchDirectory directory;
  writeSongs(directory, 3);
  PtySession session(startIn(directory, {"/?", "songs"}));
  const ScreenEmulator& screen = session.screen();
  ASSERT_TRUE(session.waitForRowText(16, "Any comment or the source code are also available"));
  EXPECT_EQ(screen.rowText(1).substr(0, 7), "Melvane");
  EXPECT_EQ(screen.rowText(3),
            "This program will let you create a point DAT  file  containing  the  name of");
  EXPECT_EQ(session.status(), ExitStatus::running()) << "the help waits for a key";
  session.send("x");
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_FALSE(screen.contains("SONG0001"));
}

TEST(FatalReport, MissingPlaylistIsReportedAndEndsWith255AfterAKey) {
  ScratchDirectory directory;
  writeSongs(directory, 3);
  PtySession session(startIn(directory, kLoadThenBrowse));
  ASSERT_TRUE(waitForPrompt(session, kLoaderPrompt));
  session.send("missing.dat\r");
  ASSERT_TRUE(session.waitForRowText(5, kHitAnyKey));
  // The answered prompt leaves the print position on row 2; the report begins with a new line.
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.rowText(1), std::string(kLoaderPrompt) + "missing.dat");
  EXPECT_EQ(screen.rowText(2), "");
  EXPECT_TRUE(matchesWhole(screen.rowText(3), reportPattern("File not found").c_str()))
      << screen.text();
  EXPECT_EQ(screen.rowText(4), "");
  EXPECT_EQ(session.status(), ExitStatus::running()) << "the report waits for a key";

  EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_FALSE(screen.contains("SONG0001")) << "the browser is never reached";
}

TEST(FatalReport, GoesToRedirectedStandardOutputWithoutAKeyWait) {
  ScratchDirectory directory;
  writeSongs(directory, 3);
  ScratchDirectory elsewhere;
  StartOptions options = startIn(directory, kLoadThenBrowse);
  options.standardOutput = elsewhere.path() / "out.txt";
  PtySession session(options);
  ASSERT_TRUE(waitForPrompt(session, kLoaderPrompt));
  session.send("missing.dat\r");
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(255));
  const std::string report = elsewhere.read("out.txt");
  EXPECT_TRUE(matchesWhole(
      report, "^\r\nFile not found in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$"))
      << report;
  EXPECT_FALSE(session.screen().contains(kHitAnyKey)) << session.screen().text();
  EXPECT_TRUE(session.terminalGivenBack());
}

struct PromptCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string_view prompt;
};

void PrintTo(const PromptCase& prompt, std::ostream* out) {
  *out << prompt.name;
}

class AtPrompt : public ::testing::TestWithParam<PromptCase> {
 protected:
  void SetUp() override {
    writeSongs(directory_, 3);
    directory_.write("OLD.DAT", playlistLine("SONG0001"));
    before_ = contents(directory_);
  }

  ScratchDirectory directory_;
  std::map<std::string, std::string> before_;
};

TEST_P(AtPrompt, CtrlCBreaksOffAndEndsWithStatusZeroAfterAKey) {
  PtySession session(startIn(directory_, GetParam().arguments));
  ASSERT_TRUE(reachPrompt(session, GetParam().prompt));
  session.send("old.dat");
  session.send(keys::kCtrlC);
  ASSERT_TRUE(session.waitForText(kHitAnyKey));
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.rowText(1), std::string(GetParam().prompt) + "old.dat*Break*");
  EXPECT_EQ(screen.rowText(2), kHitAnyKey);
  EXPECT_EQ(session.status(), ExitStatus::running()) << "waits for a key";
  EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(contents(directory_), before_);
}

TEST_P(AtPrompt, SigtermKillsItGivesTheTerminalBackAndWritesNoFile) {
  PtySession session(startIn(directory_, GetParam().arguments));
  ASSERT_TRUE(reachPrompt(session, GetParam().prompt));
  session.send("old.dat");
  ASSERT_TRUE(session.waitForRowText(1, "old.dat"));
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(contents(directory_), before_);
}

INSTANTIATE_TEST_SUITE_P(Prompts, AtPrompt,
                         ::testing::Values(PromptCase{"Loader", kLoadThenBrowse, kLoaderPrompt},
                                           PromptCase{"Writer", kBrowse, kWriterPrompt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
