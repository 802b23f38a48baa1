// SPDX-License-Identifier: MIT
// Paths that go wrong: symbolic links that point to themselves count as nothing there, the
// working directory is reached even where a directory above it cannot be listed, and a working
// directory that has been removed is a directory holding no song.
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/other_user.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

enum class Ending {
  NoSongs,  // "ERROR!!!! NO ROL FILES FOUND!" and status 0
  Report,   // the fatal report with the message, status 255
  Message,  // the message at the writer's prompt (a report or a new question); then SIGTERM
};

struct PathCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* loadAnswer;   // typed at the loader's prompt, when the arguments ask for it
  const char* writeAnswer;  // typed at the writer's prompt after tagging one song
  bool removedDirectory;    // the working directory is removed before the program starts
  Ending ending;
  const char* message;
};

void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.name;
}

class PathFault : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathFault, EndsAsTheFaultCallsFor) {
  const PathCase& c = GetParam();
  ScratchDirectory directory;
  const fs::path place = directory.path() / "here";
  fs::create_directory(place);
  for (const char* song : {"SONG0001.ROL", "SONG0002.ROL"})
    directory.write("here/" + std::string(song));
  fs::create_symlink("loop", place / "loop");  // a link to itself
  StartOptions options = startIn(place, c.arguments);
  if (c.removedDirectory) {
    // Removed once the program stands in it, as another shell could do it.
    fs::remove_all(place);
    fs::create_directory(place);
    options.arguments.insert(
        options.arguments.begin(),
        {"-c", "rmdir \"$PWD\" && exec \"$0\" \"$@\"", options.program.string()});
    options.program = "/bin/sh";
  }
  const auto before = c.removedDirectory ? std::map<std::string, std::string>{} : filesIn(place);
  PtySession session(options);
  if (c.loadAnswer != nullptr) {
    ASSERT_TRUE(session.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
    session.send(std::string(c.loadAnswer) + std::string(keys::kEnter));
  }
  if (c.writeAnswer != nullptr) {
    ASSERT_TRUE(writePlaylist(session, 1, c.writeAnswer));
  }
  switch (c.ending) {
    case Ending::NoSongs:
      EXPECT_TRUE(session.waitForText(kNoSongs));
      EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
      break;
    case Ending::Report:
      ASSERT_TRUE(session.waitForText(kHitAnyKey));
      EXPECT_TRUE(showsReport(session.screen(), c.message));
      EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
      break;
    case Ending::Message:
      EXPECT_TRUE(session.waitForText(c.message));
      session.signal(SIGTERM);
      EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
      break;
  }
  EXPECT_TRUE(session.terminalGivenBack());
  if (!c.removedDirectory) {
    EXPECT_EQ(filesIn(place), before) << "nothing written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathFault,
    ::testing::Values(
        // Before, each of these was "Device I/O error" (57) or, for the removed directory,
        // "Path not found" (76).
        PathCase{"SelfLinkAsTheSongDirectory",
                 {"loop/"},
                 nullptr,
                 nullptr,
                 false,
                 Ending::NoSongs,
                 nullptr},
        PathCase{"SelfLinkOnTheSongPath",
                 {"loop/deeper/"},
                 nullptr,
                 nullptr,
                 false,
                 Ending::NoSongs,
                 nullptr},
        PathCase{"SelfLinkAsThePlaylistToLoad",
                 {"/r"},
                 "loop",
                 nullptr,
                 false,
                 Ending::Report,
                 "File not found"},
        PathCase{"SelfLinkOnThePathOfThePlaylistToLoad",
                 {"/r"},
                 "loop\\list.dat",
                 nullptr,
                 false,
                 Ending::Report,
                 "Path not found"},
        PathCase{"SelfLinkOnThePathOfThePlaylistWritten",
                 {},
                 nullptr,
                 "loop\\list.dat",
                 false,
                 Ending::Message,
                 "Path not found"},
        PathCase{"SelfLinkAsThePlaylistWritten",
                 {},
                 nullptr,
                 "loop",
                 false,
                 Ending::Message,
                 "Path not found"},
        PathCase{"RemovedWorkingDirectory", {}, nullptr, nullptr, true, Ending::NoSongs, nullptr},
        PathCase{"RemovedWorkingDirectoryAndAPlaylistInIt",
                 {"/r"},
                 "list.dat",
                 nullptr,
                 true,
                 Ending::Report,
                 "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// A user who may pass through a directory but not list it (mode 0711, or 0311 for its owner)
// still works in a directory below it whose name needs an alias.
TEST(UnlistableParent, TheWorkingDirectoryBelowItIsReachedByItsOwnPath) {
  ScratchDirectory directory;
  const fs::path parent = directory.path() / "locked";
  const fs::path songs = parent / "My Songs";  // its DOS name, MYSONG~1, needs the parent's list
  fs::create_directories(songs);
  directory.write("locked/My Songs/SONG0001.ROL");
  directory.write("locked/My Songs/SONG0002.ROL");
  StartOptions options = startIn(songs);
  if (::geteuid() == 0) {
    // The superuser lists anything: run as nobody, who owns the songs but not the parent, from
    // a copy of the program beside them.
    options.user = kNobody;
    options.program = copyProgramInto(MELVANE_BINARY, directory.path());
    fs::permissions(directory.path(), fs::perms(0711));
    fs::permissions(parent, fs::perms(0711));
    ASSERT_EQ(::chown(songs.c_str(), kNobody.first, kNobody.second), 0);
    for (const auto& entry : fs::directory_iterator(songs)) {
      ASSERT_EQ(::chown(entry.path().c_str(), kNobody.first, kNobody.second), 0);
    }
    const std::string refusal = refusalAs(kNobody, options.program, songs);
    if (!refusal.empty()) GTEST_SKIP() << refusal;
  } else {
    fs::permissions(parent, fs::perms(0311));
  }
  struct ListableAgain {
    fs::path parent;
    ~ListableAgain() {
      std::error_code ignored;
      fs::permissions(parent, fs::perms(0755), ignored);
    }
  } again{parent};

  PtySession session(options);
  ASSERT_TRUE(writePlaylist(session, 1, "list.dat")) << "before, \"Path/File access error\"";
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(readFile(songs / "LIST.DAT"), playlistLine("SONG0001"));
}

}  // namespace
}  // namespace melvane::e2e
