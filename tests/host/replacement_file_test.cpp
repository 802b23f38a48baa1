// SPDX-License-Identifier: MIT
#include "host/replacement_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;

// Runs ReplacementFile against a real folder and compares the folder's listing and the files'
// contents before and after commit. Each test goes through create, write and commit in that order
// and checks what the target name shows along the way. The fixture gives a test its own temporary
// folder and the system's own calls. The last test puts failing functions into a HostIo of its own
// to see what a refused commit leaves.
std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A failed ASSERT_FALSE returns from this helper only, not from the test that called it, and it
// needs a function that returns void.
void writeAll(ReplacementFile& file, const std::string& bytes) {
  ASSERT_FALSE(file.write(bytes.data(), bytes.size()));
}

class ReplacementFileTest : public ::testing::Test {
 protected:
  std::string target(const char* name) const { return (temp_.path() / name).string(); }

  testing::TempDir temp_;
  HostIo io_ = HostIo::system();
  const std::source_location here_ = std::source_location::current();
};

// Until it is complete the new file has no name at all, so a process killed while writing it
// leaves nothing behind.
TEST_F(ReplacementFileTest, ANewFileHasNoNameUntilItIsComplete) {
  ReplacementFile file = ReplacementFile::create(target("NEW.DAT"), io_).orRaise(here_);
  writeAll(file, "LINE\r\n");
  EXPECT_TRUE(entriesOf(temp_.path()).empty());
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(entriesOf(temp_.path()), std::vector<std::string>{"NEW.DAT"});
  EXPECT_EQ(temp_.read("NEW.DAT"), "LINE\r\n");
}

TEST_F(ReplacementFileTest, TheOldFileStaysUntilTheNewOneTakesItsPlaceWithItsPermissions) {
  temp_.write("OLD.DAT", "OLD\r\n");
  // A file opened with mode 0666 under the common umask 022 comes out as 0644, so 0640 after
  // commit shows that the old file's mode was carried over.
  fs::permissions(temp_.path() / "OLD.DAT", fs::perms(0640));
  ReplacementFile file = ReplacementFile::create(target("OLD.DAT"), io_).orRaise(here_);
  writeAll(file, "NEW\r\n");
  EXPECT_EQ(entriesOf(temp_.path()), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(temp_.read("OLD.DAT"), "OLD\r\n");
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(entriesOf(temp_.path()), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(temp_.read("OLD.DAT"), "NEW\r\n");
  EXPECT_EQ(fs::status(temp_.path() / "OLD.DAT").permissions(), fs::perms(0640));
}

TEST_F(ReplacementFileTest, ANameTakenWhileTheNewFileWasWrittenIsReplaced) {
  ReplacementFile file = ReplacementFile::create(target("NEW.DAT"), io_).orRaise(here_);
  writeAll(file, "MINE\r\n");
  // The name was free when create ran and is taken by the time of commit, so commit cannot go by
  // what create found.
  temp_.write("NEW.DAT", "THEIRS\r\n");
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(entriesOf(temp_.path()), std::vector<std::string>{"NEW.DAT"});
  EXPECT_EQ(temp_.read("NEW.DAT"), "MINE\r\n");
}

// By the errors expected below, a replacement passes through both link and rename, so each is
// refused in turn.
struct RefusedCase {
  const char* what;
  bool replacing;
  bool linkFails;  // else the rename fails
};

TEST_F(ReplacementFileTest, ARefusedNameLeavesEverythingAsItWas) {
  const RefusedCase cases[] = {
      {"new file, link refused", false, true},
      {"replacement, link refused", true, true},
      {"replacement, rename refused", true, false},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir temp;
    if (c.replacing) temp.write("LIST.DAT", "OLD\r\n");
    const auto before = entriesOf(temp.path());
    // Built anew for each case: had the refused link of the second case stayed, the third would
    // report EACCES instead of EXDEV.
    HostIo io = HostIo::system();
    if (c.linkFails) {
      io.link = [](int, const char*) {
        errno = EACCES;
        return -1;
      };
    } else {
      io.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
      };
    }
    ReplacementFile file =
        ReplacementFile::create((temp.path() / "LIST.DAT").string(), io).orRaise(here_);
    writeAll(file, "NEW\r\n");
    const HostError error = file.commit();
    EXPECT_EQ(error.number(), c.linkFails ? EACCES : EXDEV);
    EXPECT_EQ(error.action(), HostAction::Creating);
    // The ReplacementFile is still alive here, so the unplaced file must be without a name even
    // before its destructor runs.
    EXPECT_EQ(entriesOf(temp.path()), before);
    if (c.replacing) {
      EXPECT_EQ(temp.read("LIST.DAT"), "OLD\r\n");
    }
  }
}

}  // namespace
}  // namespace melvane
