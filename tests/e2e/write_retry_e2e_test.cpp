// SPDX-License-Identifier: MIT
// A playlist that cannot be written where the user asked: the failure's message below the
// answer, the prompt again, and a second answer that works writes the list. Every file that
// was there stays as it was, and nothing is left behind.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/disks.h"
#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kSongs = 40;
// More lines than one buffer of the file channel holds, so that writing fails partway too.
constexpr int kTagged = 30;

std::string songName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "SONG%04d", number);
  return name;
}

std::string taggedLines() {
  std::string lines;
  for (int i = 1; i <= kTagged; ++i) lines += playlistLine(songName(i));
  return lines;
}

std::string withoutTrailingBlanks(std::string_view text) {
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

// Gives a directory its write bits back, so that it can be removed.
struct WritableAgain {
  fs::path directory;
  ~WritableAgain() {
    std::error_code ignored;
    fs::permissions(directory, fs::perms(0755), ignored);
  }
};

// What a case has set up in the song directory: the first answer fails there.
struct Setting {
  std::string skip;  // why the case cannot run here, if it cannot
  std::vector<std::pair<std::string, std::string>> faults;
  std::string message;  // when it depends on the case's setting
};

class RetryFixture;

struct RetryCase {
  const char* name;
  const char* answer;
  const char* message;
  std::function<Setting(RetryFixture&)> prepare;
};

void PrintTo(const RetryCase& retry, std::ostream* out) {
  *out << retry.name;
}

class RetryFixture : public ::testing::TestWithParam<RetryCase> {
 public:
  // The subdirectory "bad" of the song directory, with an old playlist in it.
  fs::path makePlace() const {
    const fs::path place = songs() / "bad";
    fs::create_directory(place);
    writeOldPlaylist(place);
    return place;
  }

  // The same on a small disk of its own (root only).
  SmallDisk& makeDisk() {
    disk_.emplace(songs() / "bad", 256 * 1024);
    if (disk_->refusal().empty()) writeOldPlaylist(disk_->path());
    return *disk_;
  }

  // Made in place: a temporary moved in would give the bits back at once, on its destruction.
  void keepWritable(const fs::path& directory) { writable_.emplace(directory); }

  const fs::path& songs() const { return directory_.path(); }

  static void writeOldPlaylist(const fs::path& place) {
    std::ofstream(place / "OLD.DAT", std::ios::binary)
        << playlistLine("SONG0039") << playlistLine("SONG0040");
  }

 protected:
  ScratchDirectory directory_;
  std::optional<SmallDisk> disk_;
  std::optional<WritableAgain> writable_;
};

TEST_P(RetryFixture, TheMessageThenThePromptAgainAndTheSecondAnswerWrites) {
  const RetryCase& retry = GetParam();
  directory_.writeSongFiles(kSongs);
  writeOldPlaylist(songs());
  const Setting setting = retry.prepare(*this);
  if (!setting.skip.empty()) GTEST_SKIP() << setting.skip;
  const std::string message = setting.message.empty() ? retry.message : setting.message;
  auto expected = treeOf(songs());
  expected["GOOD.DAT"] = taggedLines();

  StartOptions options;
  options.directory = songs();
  PtySession session(setting.faults.empty() ? options : withFaults(options, setting.faults));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(std::string(kTagged, ' ') + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(1, withoutTrailingBlanks(kWriterPrompt)));
  session.send(std::string(retry.answer) + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitFor(
      [&] {
        return session.screen().rowText(2) == message &&
               session.screen().rowText(3) == withoutTrailingBlanks(kWriterPrompt);
      },
      kDefaultTimeout, "the message and the prompt again"));
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.rowText(1), std::string(kWriterPrompt) + retry.answer);
  EXPECT_FALSE(screen.contains(kHitAnyKey));
  EXPECT_EQ(session.status(), ExitStatus::running()) << "still asking";

  session.send("good.dat" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(screen.rowText(3), std::string(kWriterPrompt) + "good.dat");
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(treeOf(songs()), expected) << "the old files as they were, the new one, no other";
}

Setting plain(RetryFixture&) {
  return {};
}

Setting readOnlyOldPlaylist(RetryFixture& fixture) {
  // Not replaced even by the superuser, who could write it.
  fs::permissions(fixture.songs() / "OLD.DAT", fs::perms(0444));
  return {};
}

Setting directoryNamedLikeTheAnswer(RetryFixture& fixture) {
  fs::create_directory(fixture.songs() / "SUB");
  return {};
}

// A directory that cannot be written: for the superuser, who passes permission bits, a
// read-only file system.
Setting unwritablePlace(RetryFixture& fixture) {
  if (::geteuid() != 0) {
    const fs::path place = fixture.makePlace();
    fs::permissions(place, fs::perms(0555));
    fixture.keepWritable(place);
    return {{}, {}, "Path/File access error"};
  }
  SmallDisk& disk = fixture.makeDisk();
  if (!disk.refusal().empty()) return {disk.refusal(), {}, {}};
  if (!disk.makeReadOnly()) return {std::string("remount refused: ") + ::strerror(errno), {}, {}};
  return {{}, {}, "Permission denied"};
}

Setting fullDisk(RetryFixture& fixture, bool data) {
  SmallDisk& disk = fixture.makeDisk();
  if (!disk.refusal().empty()) return {disk.refusal(), {}, {}};
  EXPECT_TRUE(data ? disk.fillData() : disk.fillEntries()) << "room left on the disk";
  return {};
}

// Only files in the place fail; the song directory and the terminal work.
Setting failingCall(RetryFixture& fixture, const char* call) {
  fixture.makePlace();
  return {{}, {{"FAULT_SHIM_FAIL_PATH", "/bad/"}, {"FAULT_SHIM_FAIL_CALL", call}}, {}};
}

INSTANTIATE_TEST_SUITE_P(
    FailureKinds, RetryFixture,
    ::testing::Values(
        RetryCase{"MissingDirectory", "nodir\\list.dat", "Path not found", plain},
        RetryCase{"MissingDirectoryLinuxSlash", "nodir/list.dat", "Path not found", plain},
        RetryCase{"Wildcard", "*.dat", "Bad file name", plain},
        RetryCase{"NameTheRulesRefuse", "a+b.dat", "Bad file name", plain},
        RetryCase{"ReadOnlyFile", "old.dat", "Path/File access error", readOnlyOldPlaylist},
        RetryCase{"ADirectorysName", "sub", "Path/File access error", directoryNamedLikeTheAnswer},
        RetryCase{"UnwritableDirectoryOverAnOldFile", "bad/old.dat", "", unwritablePlace},
        RetryCase{"UnwritableDirectoryNewFile", "bad/new.dat", "", unwritablePlace},
        RetryCase{"FullDiskNoRoomForData", "bad/old.dat", "Disk full",
                  [](RetryFixture& f) { return fullDisk(f, true); }},
        RetryCase{"FullDiskNoRoomForAnEntry", "bad/old.dat", "Too many files",
                  [](RetryFixture& f) { return fullDisk(f, false); }},
        RetryCase{"IoErrorInWrite", "bad/old.dat", "Device I/O error",
                  [](RetryFixture& f) { return failingCall(f, "write"); }},
        RetryCase{"IoErrorInFsync", "bad/old.dat", "Device I/O error",
                  [](RetryFixture& f) { return failingCall(f, "fsync"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure once the new playlist has its name: the old one is gone, so there is nothing to try
// again. The report of the failure, status 255, and the new file in place.
struct NamedCase {
  const char* name;
  const char* answer;
  const char* file;  // in the place, holding the tagged lines afterwards
  const char* failPath;
  const char* failCall;
};

void PrintTo(const NamedCase& named, std::ostream* out) {
  *out << named.name;
}

class OnceNamed : public ::testing::TestWithParam<NamedCase> {
 protected:
  ScratchDirectory directory_;
};

// Whether the file system gives unnamed files, which get their name by a link: only then does
// the close come after the naming.
bool makesUnnamedFiles(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST_P(OnceNamed, AFailureAfterTheNamingIsReportedAndTheNewFileStays) {
  const NamedCase& named = GetParam();
  directory_.writeSongFiles(kSongs);
  const fs::path place = directory_.path() / "bad";
  fs::create_directory(place);
  RetryFixture::writeOldPlaylist(place);
  if (!makesUnnamedFiles(place)) GTEST_SKIP() << "no unnamed files on this file system";
  auto expected = treeOf(directory_.path());
  expected[std::string("bad/") + named.file] = taggedLines();

  StartOptions options;
  options.directory = directory_.path();
  PtySession session(withFaults(options, {{"FAULT_SHIM_FAIL_PATH", named.failPath},
                                          {"FAULT_SHIM_FAIL_CALL", named.failCall},
                                          {"FAULT_SHIM_TMPFILE", "allow"}}));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(std::string(kTagged, ' ') + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(1, withoutTrailingBlanks(kWriterPrompt)));
  session.send(std::string(named.answer) + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitFor([&] { return session.screen().contains(kHitAnyKey); },
                              kDefaultTimeout, "the report"));
  EXPECT_TRUE(showsReport(session.screen(), "Device I/O error"));
  for (int row = 2; row <= session.screen().rows(); ++row) {
    EXPECT_FALSE(session.screen().rowText(row).starts_with(withoutTrailingBlanks(kWriterPrompt)))
        << "asked again on row " << row;
  }
  EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(treeOf(directory_.path()), expected) << "the new file in place, no other";
}

INSTANTIATE_TEST_SUITE_P(Moments, OnceNamed,
                         ::testing::Values(NamedCase{"CloseAfterTheLinkOfANewFile", "bad/new.dat",
                                                     "NEW.DAT", "/bad/", "close"},
                                           NamedCase{"CloseAfterTheRenameOverTheOldFile",
                                                     "bad/old.dat", "OLD.DAT", "/bad/", "close"},
                                           NamedCase{"TheDirectorysSync", "bad/old.dat", "OLD.DAT",
                                                     "/bad", "dirsync"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteRetry, TheMessageStandsBelowTheWholeAnswerAfterHome) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  StartOptions options;
  options.directory = directory.path();
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(1, withoutTrailingBlanks(kWriterPrompt)));
  // The answer runs onto row 2; Enter is pressed with the edit position on row 1.
  const std::string answer = "nodir/" + std::string(60, 'c');
  const std::string shown = std::string(kWriterPrompt) + answer;
  session.send(answer);
  ASSERT_TRUE(session.waitForRowText(2, shown.substr(80)));
  session.send(std::string(keys::kHome) + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(4, withoutTrailingBlanks(kWriterPrompt)));
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.rowText(1), shown.substr(0, 80));
  EXPECT_EQ(screen.rowText(2), shown.substr(80)) << "the answer's second row kept";
  EXPECT_EQ(screen.rowText(3), "Path not found");
  session.send("good.dat" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory.read("GOOD.DAT"), playlistLine("SONG0001"));
}

TEST(WriteRetry, CtrlCAtThePromptAgainBreaksOffWithStatusZeroAndWritesNothing) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  RetryFixture::writeOldPlaylist(directory.path());
  const auto before = treeOf(directory.path());
  StartOptions options;
  options.directory = directory.path();
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(1, withoutTrailingBlanks(kWriterPrompt)));
  session.send("nodir/x" + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(3, withoutTrailingBlanks(kWriterPrompt)));
  session.send("old.dat");
  session.send(keys::kCtrlC);
  ASSERT_TRUE(session.waitForRowText(4, kHitAnyKey));
  EXPECT_EQ(session.screen().rowText(2), "Path not found");
  EXPECT_EQ(session.screen().rowText(3), std::string(kWriterPrompt) + "old.dat*Break*");
  EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(treeOf(directory.path()), before);
}

}  // namespace
}  // namespace melvane::e2e
