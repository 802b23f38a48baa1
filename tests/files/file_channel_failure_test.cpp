// SPDX-License-Identifier: MIT
// A disk that fills up or fails while a playlist is written: the old file must stay as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_channel.h"
#include "host/host_errors.h"
#include "host/host_io.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::failureOf;

// Writes playlists through a FileChannel whose host calls fail at a chosen moment, then looks at
// what is left on the disk. FaultyHost supplies the calls by wrapping the system's own, and two
// tests use a small mounted file system in place of simulated errors. The new contents go to a
// file of their own, which takes the name at closing. Before that step a failure must leave the
// old file alone, and after it the new file stays. A table at the end checks how host errors turn
// into failure codes.
const std::string OldContents = "OLD           *OLD*\r\nKEEP          *KEEP*\r\n";

// A host whose nth call of one kind fails with the given error; short writes on request.
struct FaultyHost {
  enum class Call { Write, Fsync, Rename };
  Call call = Call::Write;
  // Counted from 1, among the calls of the chosen kind only.
  int failingCall = 1;
  int error = ENOSPC;
  std::size_t shortWrite = 0;  // when set, writes hand over at most this many bytes
  int calls = 0;

  // Just the nth call fails and later ones go through, so a caller that tries again after EINTR
  // succeeds.
  bool failsNow(Call kind) {
    if (kind != call) return false;
    return ++calls == failingCall;
  }

  // The functions hold a pointer to this object, so it must stay in place and outlive the channel
  // that uses them. Calls not replaced here remain the system's.
  HostIo io() {
    HostIo io = HostIo::system();
    io.write = [this](int fd, const void* data, std::size_t size) -> ssize_t {
      if (failsNow(Call::Write)) {
        errno = error;
        return -1;
      }
      // A short count is a success to the caller, who has to hand over the rest in another call.
      return ::write(fd, data, shortWrite ? std::min(size, shortWrite) : size);
    };
    io.fsync = [this](int fd) {
      if (failsNow(Call::Fsync)) {
        errno = error;
        return -1;
      }
      return ::fsync(fd);
    };
    io.rename = [this](const char* from, const char* to) {
      if (failsNow(Call::Rename)) {
        errno = error;
        return -1;
      }
      return std::rename(from, to);
    };
    return io;
  }
};

struct FaultCase {
  const char* what;
  FaultyHost host;
  // Rounded down to whole lines of ten bytes: eight letters, a carriage return and a line feed.
  std::size_t bytes;  // written before closing
  int failure;
};

TEST(ChannelFaults, TheOldFileSurvivesEveryFailure) {
  using Call = FaultyHost::Call;
  // The bytes decide when the first write comes: 4000 fill several blocks while the text is still
  // being written, whereas 100 wait in the channel until it is closed. In the short write case the
  // first call takes 100 of the 300 bytes and the second finds the disk full.
  const FaultCase cases[] = {
      {"disk full on the third block", {Call::Write, 3, ENOSPC}, 4000, 61},
      {"quota exceeded on the first block", {Call::Write, 1, EDQUOT}, 4000, 61},
      {"I/O error on the second block", {Call::Write, 2, EIO}, 4000, 57},
      {"disk full at close", {Call::Write, 1, ENOSPC}, 100, 61},
      {"full after a short write", {Call::Write, 2, ENOSPC, 100}, 300, 61},
      {"sync fails", {Call::Fsync, 1, EIO}, 100, 57},
      {"rename refused", {Call::Rename, 1, EACCES}, 100, 75},
      {"rename on a read-only file system", {Call::Rename, 1, EROFS}, 100, 70},
  };
  for (const FaultCase& c : cases) {
    const testing::TempDir temp;
    temp.write("PLAY.LST", OldContents);
    const testing::WorkingDirectory in(temp.path());
    const DosDrive drive;
    // A copy for each case, because the table is constant and the host counts its calls.
    FaultyHost host = c.host;
    FileChannel channel(drive, host.io());
    channel.openOutput("PLAY.LST");
    // Covers the writing and the closing together, since the failure comes in either, depending on
    // the case.
    const int failure = failureOf([&] {
      for (std::size_t i = 0; i < c.bytes / 10; ++i) {
        channel.writeText("ABCDEFGH", Separator::EndLine);
      }
      channel.closeFile();
    });
    EXPECT_EQ(failure, c.failure) << c.what;
    EXPECT_EQ(temp.read("PLAY.LST"), OldContents) << c.what;
    // The old file must be the only entry, so the unfinished new one has been removed as well.
    EXPECT_EQ(entriesOf(temp.path()), std::vector<std::string>{"PLAY.LST"}) << c.what;
    EXPECT_EQ(failureOf([&] { channel.writeText("x", Separator::EndLine); }), 52)
        << c.what << ": the channel is closed after the failure";
  }
}

// How closing the channel ended: the failure number, and whether it came after the naming.
struct Closing {
  int failure = 0;
  bool afterNaming = false;
};

// Handlers are tried in order, so the one for FailureAfterNaming has to stand before the one for
// Failure; otherwise the kind would be lost. A closing without a failure gives the number 0.
Closing closingOf(FileChannel& channel) {
  try {
    channel.closeFile();
  } catch (const FailureAfterNaming& failure) {
    return {failure.number(), true};
  } catch (const Failure& failure) {
    return {failure.number(), false};
  }
  return {};
}

// The directory's sync comes after the new file took its name: the old file is gone, so the
// failure says so by its kind, and the new file stays.
TEST(ChannelFaults, AFailureOnceTheNewFileHasItsNameLeavesItInPlace) {
  // The outcome must be the same whether or not an old file stood under the name.
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    const testing::TempDir temp;
    if (replacing) temp.write("PLAY.LST", OldContents);
    const testing::WorkingDirectory in(temp.path());
    const DosDrive drive;
    // The first sync is that of the new file and the second that of its directory, after the
    // rename.
    FaultyHost host{FaultyHost::Call::Fsync, 2, EIO};
    FileChannel channel(drive, host.io());
    channel.openOutput("PLAY.LST");
    channel.writeText("NEW", Separator::EndLine);
    const Closing closing = closingOf(channel);
    EXPECT_EQ(closing.failure, 57);
    EXPECT_TRUE(closing.afterNaming);
    EXPECT_EQ(temp.read("PLAY.LST"), "NEW\r\n");
    EXPECT_EQ(entriesOf(temp.path()), std::vector<std::string>{"PLAY.LST"});
    EXPECT_EQ(failureOf([&] { channel.writeText("x", Separator::EndLine); }), 52);
  }
}

TEST(ChannelFaults, FailuresBeforeTheNamingAreNoFailureAfterIt) {
  const testing::TempDir temp;
  temp.write("PLAY.LST", OldContents);
  const testing::WorkingDirectory in(temp.path());
  const DosDrive drive;
  // The first sync and the rename both come before the new file has its name. The directory serves
  // both rounds, as each must leave the old file as it was.
  for (const FaultyHost::Call call : {FaultyHost::Call::Fsync, FaultyHost::Call::Rename}) {
    FaultyHost host{call, 1, EIO};
    FileChannel channel(drive, host.io());
    channel.openOutput("PLAY.LST");
    channel.writeText("NEW", Separator::EndLine);
    const Closing closing = closingOf(channel);
    EXPECT_EQ(closing.failure, 57);
    EXPECT_FALSE(closing.afterNaming) << "the old file was still there";
    EXPECT_EQ(temp.read("PLAY.LST"), OldContents);
  }
}

TEST(ChannelFaults, ShortAndInterruptedWritesStillWriteEverything) {
  const testing::TempDir temp;
  const testing::WorkingDirectory in(temp.path());
  const DosDrive drive;
  // The second write is interrupted and the others take at most 37 bytes. The 200 lines make 890
  // bytes, so at least 25 writes have to succeed, and none may be lost or repeated.
  FaultyHost host{FaultyHost::Call::Write, 2, EINTR, 37};
  FileChannel channel(drive, host.io());
  channel.openOutput("PLAY.LST");
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    channel.writeText(std::to_string(i), Separator::EndLine);
    expected += std::to_string(i) + "\r\n";
  }
  channel.closeFile();
  EXPECT_EQ(temp.read("PLAY.LST"), expected);
}

// A real, small file system that fills up: only the superuser may mount one.
class SmallDisk {
 public:
  // A refused mount is kept as text instead of thrown, so that a test can skip where mounting is
  // not allowed.
  SmallDisk(const fs::path& at, const char* options) : at_(at) {
    fs::create_directory(at_);
    if (::mount("melvane-test", at_.c_str(), "tmpfs", 0, options) != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    // Unmounts only what was mounted. MNT_DETACH takes the file system out of the tree even if
    // something still uses it.
    if (error_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same place a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const std::string& error() const noexcept { return error_; }

 private:
  fs::path at_;
  std::string error_;
};

TEST(ChannelFaults, ARealFullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs the superuser";
  const testing::TempDir temp;
  // Destruction runs backwards: the working directory is left first, then the disk is unmounted,
  // and only then does the directory holding it go. The declarations must keep this order.
  const SmallDisk disk(temp.path() / "disk", "size=64k");
  if (!disk.error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  temp.write("disk/PLAY.LST", OldContents);
  const testing::WorkingDirectory in(temp.path() / "disk");
  const DosDrive drive;
  FileChannel channel(drive);
  channel.openOutput("PLAY.LST");
  const int failure = failureOf([&] {
    // 20000 lines of ten bytes are 200000 bytes, about three times what the disk holds.
    for (int i = 0; i < 20000; ++i) channel.writeText("ABCDEFGH", Separator::EndLine);
    channel.closeFile();
  });
  EXPECT_EQ(failure, 61);
  EXPECT_EQ(temp.read("disk/PLAY.LST"), OldContents);
  EXPECT_EQ(entriesOf(temp.path() / "disk"), std::vector<std::string>{"PLAY.LST"});
}

TEST(ChannelFaults, NoRoomForANewEntry) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs the superuser";
  const testing::TempDir temp;
  // Room for the root directory and one file only.
  const SmallDisk disk(temp.path() / "disk", "size=64k,nr_inodes=2");
  if (!disk.error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  temp.write("disk/PLAY.LST", OldContents);
  const testing::WorkingDirectory in(temp.path() / "disk");
  const DosDrive drive;
  FileChannel channel(drive);
  // The failure comes at opening, before any text: the new file needs an entry beside the old one,
  // and both inodes are taken.
  EXPECT_EQ(failureOf([&] { channel.openOutput("PLAY.LST"); }), 67);
  EXPECT_EQ(temp.read("disk/PLAY.LST"), OldContents);
}

struct ErrorCase {
  int error;
  // Part of the key, because one error number can mean different failures depending on what was
  // being done.
  HostAction action;
  FailureCode failure;
};

TEST(HostErrors, MapToFailureNumbers) {
  using enum HostAction;
  // ENOENT is a missing file when opening but a missing path when creating or searching. ENOSPC is
  // a full disk when writing but too many files when creating, where the room for an entry is
  // lacking.
  const ErrorCase cases[] = {
      {ENOENT, Opening, FailureCode::FileNotFound},
      {ENOENT, Creating, FailureCode::PathNotFound},
      {ENOENT, Searching, FailureCode::PathNotFound},
      {ENOTDIR, Opening, FailureCode::PathNotFound},
      {EISDIR, Opening, FailureCode::PathFileAccessError},
      {EACCES, Creating, FailureCode::PathFileAccessError},
      {EPERM, Opening, FailureCode::PathFileAccessError},
      {EROFS, Creating, FailureCode::PermissionDenied},
      {EBUSY, Opening, FailureCode::PermissionDenied},
      {ETXTBSY, Opening, FailureCode::PermissionDenied},
      {EMFILE, Opening, FailureCode::TooManyFiles},
      {ENFILE, Creating, FailureCode::TooManyFiles},
      {ENOSPC, Writing, FailureCode::DiskFull},
      {ENOSPC, Creating, FailureCode::TooManyFiles},
      {ENAMETOOLONG, Opening, FailureCode::BadFileName},
      {EIO, Reading, FailureCode::DeviceIoError},
      {EXDEV, Creating, FailureCode::DeviceIoError},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(failureOfHostError(c.error, c.action), c.failure) << std::strerror(c.error);
  }
}

}  // namespace
}  // namespace melvane
