// SPDX-License-Identifier: MIT
// Disks that fill up or fail while the playlist is written over an existing one: the failure
// is reported and every file stays as it was.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fault_support.h"

namespace melvane::e2e {
namespace {

// Tags 30 songs, which make more than one buffer of lines, and writes them over OLD.DAT; the
// failure reported is the one expected, and every file stays as it was.
void expectWriteOverOldFails(const StartOptions& options, std::string_view message) {
  const auto before = filesIn(options.directory);
  PtySession session(options);
  ASSERT_TRUE(writePlaylist(session, 30, "old.dat"));
  ASSERT_TRUE(session.waitForText(kHitAnyKey));
  EXPECT_TRUE(showsReport(session.screen(), message));
  EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(filesIn(options.directory), before) << "the old playlist intact and no stray file";
}

TEST(FullDisk, WritingOverAPlaylistReportsTheFullDiskAndKeepsTheOldOne) {
  const struct {
    const char* name;
    bool dataFull;  // else there is no room for another entry, the new file beside the old one
    const char* message;
  } cases[] = {
      {"no room for data", true, "Disk full"},
      {"no room for another entry", false, "Too many files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const SmallDisk disk(directory.path() / "disk", 256 * 1024);
    if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
    writeSongsAndOldPlaylist(disk.path(), 40);
    ASSERT_TRUE(c.dataFull ? disk.fillData() : disk.fillEntries()) << "room left on the disk";
    expectWriteOverOldFails(startIn(disk.path()), c.message);
  }
}

TEST(FailingDisk, AnIoErrorWritingOverAPlaylistIsReportedAndKeepsTheOldOne) {
  for (const char* call : {"write", "fsync"}) {
    SCOPED_TRACE(call);
    ScratchDirectory directory;
    writeSongsAndOldPlaylist(directory.path(), 40);
    // Only the new file beside the old one fails; the old one and the terminal work.
    expectWriteOverOldFails(
        withFaults(startIn(directory.path()),
                   {{"FAULT_SHIM_FAIL_PATH", "/.OLD.DAT."}, {"FAULT_SHIM_FAIL_CALL", call}}),
        "Device I/O error");
  }
}

}  // namespace
}  // namespace melvane::e2e
