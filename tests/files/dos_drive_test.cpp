// SPDX-License-Identifier: MIT
#include "files/dos_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/name_lookup.h"
#include "files/normalise_name.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

// Checks the way from host directories to DOS names and back: DosDrive names the current
// directory, partsOf splits a normalised name, and hostDirectoryOf and lookUpEntry find the host
// entries again. The tests use real directories, since an alias depends on what else lies beside
// the entry.
TEST(DosDrive, TheRootIsABackslash) {
  const testing::WorkingDirectory in("/");
  EXPECT_EQ(DosDrive().currentDirectory(), "\\");
}

TEST(DosDrive, CurrentDirectoryInDosNamesLeadsBackToItself) {
  const testing::TempDir temp;
  const auto deep = temp.path() / "My Songs" / "old" / "Tunes.Collection";
  std::filesystem::create_directories(deep);
  const testing::WorkingDirectory in(deep);
  const DosDrive drive;
  const std::string current = drive.currentDirectory();
  EXPECT_TRUE(current.ends_with("\\MYSONG~1\\OLD\\TUNES~1.COL")) << current;
  // An empty name normalises to the current directory, which gives the lookup a full name to
  // follow back.
  const std::string full = normaliseName("", drive);
  const NameParts parts = partsOf(full);
  const auto host = hostDirectoryOf(drive, parts.directory, std::source_location::current());
  ASSERT_TRUE(host);
  // Compares the directories themselves, not the spelling of their paths.
  EXPECT_TRUE(std::filesystem::equivalent(*host, deep));
}

TEST(DosDrive, PartsOfANormalisedName) {
  // Mixed and repeated separators leave no empty part between SONGS and OLD.
  const NameParts parts = partsOf("C:\\SONGS/\\OLD\\*.ROL");
  EXPECT_EQ(parts.directory, (std::vector<std::string_view>{"SONGS", "OLD"}));
  EXPECT_EQ(parts.last, "*.ROL");
  EXPECT_EQ(partsOf("C:\\").last, "");
  EXPECT_TRUE(partsOf("C:\\").directory.empty());
}

TEST(DosDrive, LookingUpPrefersTheDosNameThenTheFirstByOwnName) {
  const testing::TempDir temp;
  const auto where = std::source_location::current();
  temp.write("PlaylistOneX");
  temp.write("playlist.one");
  temp.write("PLAYLISTONE");
  const std::string dir = temp.path().string();
  // playlist.one is PLAYLIST.ONE itself; the long names are only found when it is gone.
  EXPECT_EQ(lookUpEntry(dir, "PLAYLIST.ONE", where).hostName, "playlist.one");
  std::filesystem::remove(temp.path() / "playlist.one");
  EXPECT_EQ(lookUpEntry(dir, "PLAYLIST.ONE", where).hostName, "PLAYLISTONE");
  // PLAYLISTONE sorts before PlaylistOneX and has PLAYLI~1, so the number 2 is the longer name's.
  EXPECT_EQ(lookUpEntry(dir, "PLAYLI~2", where).hostName, "PlaylistOneX");
  EXPECT_EQ(lookUpEntry(dir, "NOTHERE", where).outcome, Lookup::NoEntry);
  EXPECT_EQ(lookUpEntry(dir + "/missing", "X", where).outcome, Lookup::NoDirectory);
}

}  // namespace
}  // namespace melvane
