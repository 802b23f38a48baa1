// SPDX-License-Identifier: MIT
// What the host says of real file system situations: whether nothing is there, whether access
// is refused, and the failure number the file services would raise.
#include "host/host_errors.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "host/host_directory.h"
#include "host/host_io.h"
#include "host/host_path.h"
#include "host/input_file.h"
#include "host/replacement_file.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;

// The value of a success is dropped, and the default HostError returned in its place tests false.
// A call that unexpectedly succeeds is therefore caught by ASSERT_TRUE(error) in the table test.
template <class T>
HostError errorOf(const HostResult<T>& result) {
  return result ? HostError() : result.error();
}

// A row holds its call unrun, so that the loop can run it against the fixture's own directory and
// HostIo.
struct SituationCase {
  const char* what;
  std::function<HostError(const std::string& in, HostIo& io)> call;
  bool nothingThere;
  bool noAccess;
  FailureCode failure;
};

// The directory is built anew for each TEST_F, so links or files that one test adds are not seen
// by another.
class HostErrors : public ::testing::Test {
 protected:
  HostErrors() {
    temp_.write("FILE", "x");
    temp_.write("RO.LST", "read only");
    fs::permissions(temp_.path() / "RO.LST", fs::perms(0444));
    fs::create_directory(temp_.path() / "SUB");
    // The target is the link's own name, taken relative to the link's directory, so following it
    // never reaches a file.
    fs::create_symlink("LOOP", temp_.path() / "LOOP");
    fs::create_symlink("MISSING", temp_.path() / "DANGLING");
    fs::create_symlink("FILE", temp_.path() / "LINK");
    ::mkfifo((temp_.path() / "PIPE").c_str(), 0600);
  }

  // The trailing slash lets a case append a bare name, or one with a further component such as
  // "FILE/SUB".
  std::string in() const { return temp_.path().string() + "/"; }

  testing::TempDir temp_;
  HostIo io_ = HostIo::system();
};

TEST_F(HostErrors, RealSituationsSayWhatTheyAre) {
  // These helpers turn a name into a call of the type SituationCase stores. The inner lambda
  // copies only the pointer, so the name must outlive the table, as a string literal does.
  const auto opening = [](const char* name) {
    return [name](const std::string& in, HostIo& io) {
      return errorOf(InputFile::open(in + name, io));
    };
  };
  const auto replacing = [](const char* name) {
    return [name](const std::string& in, HostIo& io) {
      return errorOf(ReplacementFile::create(in + name, io));
    };
  };
  const auto listing = [](const char* name) {
    return
        [name](const std::string& in, HostIo&) { return errorOf(HostDirectory::open(in + name)); };
  };
  using enum FailureCode;
  // The same cause can need a different failure number depending on the action: a missing name is
  // FileNotFound when opened as a file, but PathNotFound when listed as a directory or when a file
  // is to be created below it. The rows share one directory and run in order, so none may change
  // what a later one relies on.
  const SituationCase cases[] = {
      {"opening a missing file", opening("MISSING"), true, false, FileNotFound},
      {"opening a link to itself", opening("LOOP"), true, false, FileNotFound},
      {"opening a dangling link", opening("DANGLING"), true, false, FileNotFound},
      {"opening a directory", opening("SUB"), false, false, PathFileAccessError},
      {"opening a FIFO", opening("PIPE"), false, false, PathFileAccessError},
      {"opening a name longer than the host allows",
       [](const std::string& in, HostIo& io) {
         // Linux file systems commonly allow 255 bytes in a name, so 300 are refused whether or
         // not such an entry exists. Hence neither flag is set.
         return errorOf(InputFile::open(in + std::string(300, 'A'), io));
       },
       false, false, BadFileName},
      {"listing a missing directory", listing("NODIR"), true, false, PathNotFound},
      {"listing through a file", listing("FILE/SUB"), true, false, PathNotFound},
      {"listing a file", listing("FILE"), true, false, PathNotFound},
      {"replacing a read-only file", replacing("RO.LST"), false, true, PathFileAccessError},
      {"replacing a directory", replacing("SUB"), false, true, PathFileAccessError},
      {"creating in a missing directory", replacing("NODIR/NEW"), true, false, PathNotFound},
      {"creating through a file", replacing("FILE/NEW"), true, false, PathNotFound},
      {"following a link to itself",
       [](const std::string& in, HostIo&) { return errorOf(followLinks(in + "LOOP")); }, true,
       false, PathNotFound},
      {"asking whether a dangling link is a file",
       [](const std::string& in, HostIo&) {
         return errorOf(isRegularFile(in + "DANGLING", 0));  // the directory said nothing
       },
       true, false, PathNotFound},
      {"the identity of a missing directory",
       [](const std::string& in, HostIo&) { return errorOf(identityOf(in + "NODIR")); }, true,
       false, PathNotFound},
  };
  for (const SituationCase& c : cases) {
    const HostError error = c.call(in(), io_);
    // The checks below mean nothing without an error, so a row that succeeds ends the test here,
    // while a wrong flag or number lets the remaining rows run.
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error.nothingThere(), c.nothingThere) << c.what;
    EXPECT_EQ(error.noAccess(), c.noAccess) << c.what;
    EXPECT_EQ(error.failure(), c.failure) << c.what;
  }
  // The refused replacement in the table must have left the old contents in place.
  EXPECT_EQ(temp_.read("RO.LST"), "read only");
}

TEST_F(HostErrors, WhatIsThereIsNoError) {
  EXPECT_TRUE(*pathExists(in() + "DANGLING")) << "a dangling link stands there";
  EXPECT_FALSE(*pathExists(in() + "MISSING"));
  EXPECT_FALSE(*pathExists(in() + "FILE/X")) << "through a file there is nothing";
  EXPECT_TRUE(*isRegularFile(in() + "LINK", 0)) << "a link to a file";
  // Something that is there but is no regular file gives the value false, whereas the dangling
  // link in the table gives an error.
  EXPECT_FALSE(*isRegularFile(in() + "SUB", 0));
  EXPECT_EQ(*readLink(in() + "LINK"), "FILE");
  // The target need not exist, since only the text stored in the link is read.
  const std::string longTarget(1000, 'x');
  fs::create_symlink(longTarget, temp_.path() / "LONG");
  EXPECT_EQ(*readLink(in() + "LONG"), longTarget) << "longer than the first buffer";
  EXPECT_EQ(*followLinks(in() + "LINK"), in() + "FILE");
}

TEST(HostError, ACallThatFailedWithoutSayingWhyStillFailed) {
  // With errno cleared, the error must count as one by having been made through last(), not by a
  // nonzero errno.
  errno = 0;
  const HostError error = HostError::last(HostAction::Reading);
  EXPECT_TRUE(error);
  EXPECT_EQ(error.failure(), FailureCode::DeviceIoError);
  EXPECT_FALSE(HostError());
}

// A directory that may be passed through but not read (0311: not even by its owner) refuses an
// ordinary user; the superuser reads it anyway, so the check runs as nobody then.
TEST(HostError, AnUnreadableDirectoryRefusesAccess) {
  const testing::TempDir temp(testing::TempDir::Reach::Everyone);
  fs::create_directory(temp.path() / "locked");
  // Write and search for the owner, search alone for the others: 0311 holds no read bit for
  // anyone.
  fs::permissions(temp.path() / "locked", fs::perms(0311));
  // The outcome comes back as one int: 1 if the flags are wrong, otherwise the failure number. The
  // relative name "locked" relies on the call running inside temp.path().
  const int result = testing::resultAsOrdinaryUser(temp.path(), [] {
    const HostError error = errorOf(HostDirectory::open("locked"));
    if (!error.noAccess() || error.nothingThere()) return 1;
    return static_cast<int>(error.failure());
  });
  ASSERT_NE(result, testing::NoOrdinaryUser) << "cannot run as an ordinary user here";
  EXPECT_EQ(result, static_cast<int>(FailureCode::PathFileAccessError));
}

}  // namespace
}  // namespace melvane
