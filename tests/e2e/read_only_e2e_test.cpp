// SPDX-License-Identifier: MIT
// Places the playlist may not be written to: the report, and nothing changed.
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace melvane::e2e {
namespace {

// Gives a directory its write bits back, so that it can be removed.
struct WritableAgain {
  fs::path directory;
  ~WritableAgain() {
    std::error_code ignored;
    fs::permissions(directory, fs::perms(0755), ignored);
  }
};

TEST(ReadOnly, ADirectoryThatCannotBeWrittenGetsTheReportAndKeepsEverything) {
  // The superuser passes permission bits, so for it the directory is a read-only file system.
  const bool root = ::geteuid() == 0;
  for (const char* name : {"old.dat", "new.dat"}) {
    SCOPED_TRACE(name);
    ScratchDirectory directory;
    std::optional<SmallDisk> disk;
    std::optional<WritableAgain> writable;
    fs::path place = directory.path();
    if (root) {
      disk.emplace(directory.path() / "disk", 256 * 1024);
      if (!disk->refusal().empty()) GTEST_SKIP() << disk->refusal();
      place = disk->path();
    }
    writeSongsAndOldPlaylist(place, 40);
    if (root) {
      ASSERT_TRUE(disk->makeReadOnly()) << ::strerror(errno);
    } else {
      fs::permissions(place, fs::perms(0555));
      writable.emplace(place);
    }
    const auto before = filesIn(place);
    {
      PtySession session(startIn(place));
      ASSERT_TRUE(writePlaylist(session, 3, name));
      ASSERT_TRUE(session.waitForText(kHitAnyKey));
      EXPECT_TRUE(
          showsReport(session.screen(), root ? "Permission denied" : "Path/File access error"));
      EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
      EXPECT_TRUE(session.terminalGivenBack());
    }
    EXPECT_EQ(filesIn(place), before);
  }
}

TEST(ReadOnly, APlaylistWithNoWriteBitIsNotReplacedEvenByTheSuperuser) {
  ScratchDirectory directory;
  writeSongsAndOldPlaylist(directory.path(), 40);
  const fs::path old = directory.path() / "OLD.DAT";
  fs::permissions(old, fs::perms(0444));
  const auto before = filesIn(directory.path());
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(writePlaylist(session, 3, "old.dat"));
  ASSERT_TRUE(session.waitForText(kHitAnyKey));
  EXPECT_TRUE(showsReport(session.screen(), "Path/File access error"));
  EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(filesIn(directory.path()), before);
  EXPECT_EQ(fs::status(old).permissions(), fs::perms(0444));
}

}  // namespace
}  // namespace melvane::e2e
