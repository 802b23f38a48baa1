// SPDX-License-Identifier: MIT
#include "files/linux_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/directory_search.h"
#include "support/failure_of.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using testing::TempDir;
using testing::WorkingDirectory;

constexpr int BadFileName = 64;

std::vector<std::string> songsAt(DirectorySearch& search, const std::string& dosForm) {
  std::vector<std::string> names;
  for (std::string name = search.findFirst(dosForm + "\\*.rol"); !name.empty();
       name = search.findNext()) {
    names.push_back(name);
  }
  return names;
}

// A Linux path names the entries of exactly its components' names, where they are there, and
// its DOS form leads the search to them: not to another entry of the same 8.3 form, and
// without the 8.3 rules refusing a name they cannot write. Only a component that no entry has
// exactly goes by the DOS rules.
TEST(LinuxPath, EachComponentIsTheEntryOfExactlyItsNameFirst) {
  TempDir dir;
  dir.write("music/christmas_2023/WINTER23.ROL");
  dir.write("music/christmas_2024/WINTER24.ROL");
  dir.write("music/abcdefghij.ab12cd/UNPACKED.ROL");
  dir.write("music/ROL/CAPITALS.ROL");  // case twins: each is its own directory
  dir.write("music/rol/SMALL.ROL");
  dir.write("music/longdirectory/LONG.ROL");
  dir.write(".hidden/songs/HIDDEN.ROL");
  dir.write("my songs/BLANK.ROL");
  const WorkingDirectory cwd(dir.path());
  const std::string root = dir.path().string();
  const struct {
    const char* what;
    std::string path;
    std::vector<std::string> songs;
  } cases[] = {
      {"the first of two sharing their first eight characters",
       "music/christmas_2023",
       {"WINTER23.ROL"}},
      {"the second of them", "music/christmas_2024", {"WINTER24.ROL"}},
      {"from the root", root + "/music/christmas_2024", {"WINTER24.ROL"}},
      {"with . and .. and empty components", "./music/../music//christmas_2024/", {"WINTER24.ROL"}},
      {"the root's parent is the root", "/.." + root + "/music/christmas_2024", {"WINTER24.ROL"}},
      {"a long name with a long extension", "music/abcdefghij.ab12cd", {"UNPACKED.ROL"}},
      {"a case twin in capitals", "music/ROL", {"CAPITALS.ROL"}},
      {"a case twin in small letters", "music/rol", {"SMALL.ROL"}},
      {"a hidden directory", ".hidden/songs", {"HIDDEN.ROL"}},
      {"a blank in a name", "my songs", {"BLANK.ROL"}},
      // No entry of exactly these names: the DOS rules find them.
      {"other capitals: the DOS name", "MUSIC/Rol", {"CAPITALS.ROL"}},
      {"a long name in 8.3 form", "Music/LongDirectoryName", {"LONG.ROL"}},
      {"a name no entry has", "music/christmas_2025/x", {}},
  };
  const DosDrive drive;
  DirectorySearch search(drive);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LinuxPathForm form = dosFormOfLinuxPath(c.path, drive);
    EXPECT_EQ(songsAt(search, form.dos), c.songs) << form.dos;
    EXPECT_EQ(form.found.has_value(), !c.songs.empty()) << form.dos;
  }
}

// The DOS form itself: the DOS names of the entries found, relative where the path is; from a
// component that names nothing, the rest as typed in capitals, for the DOS rules to judge.
TEST(LinuxPath, TheFormIsTheDosNamesOfTheEntriesFound) {
  TempDir dir;
  dir.write("music/christmas_2023/A.ROL");
  dir.write("music/christmas_2024/B.ROL");
  const WorkingDirectory cwd(dir.path());
  const struct {
    const char* path;
    const char* form;
  } cases[] = {
      {"music/christmas_2024", "MUSIC\\CHRIST~2"},
      {"music/christmas_2023/", "MUSIC\\CHRIST~1"},
      {"music/nosuch/a.b.c", "MUSIC\\NOSUCH\\A.B.C"},
      {"music/..", "."},
      {".", "."},
      {"/", "\\"},
      {"/..", "\\"},
      {"..", ".."},
      {"../nosuch/..", "..\\NOSUCH\\.."},
  };
  const DosDrive drive;
  for (const auto& c : cases) {
    EXPECT_EQ(dosFormOfLinuxPath(c.path, drive).dos, c.form) << c.path;
  }
}

// The directory found, made known to the drive, stays the one named when a new entry beside it
// takes the alias its DOS form gave it: the songs are played from where they were listed.
TEST(LinuxPath, AKnownDirectoryStaysItselfWhenItsAliasMoves) {
  TempDir dir;
  dir.write("music/christmas_2023/WINTER23.ROL");
  dir.write("music/christmas_2024/WINTER24.ROL");
  const WorkingDirectory cwd(dir.path());
  DosDrive drive;
  LinuxPathForm form = dosFormOfLinuxPath("music/christmas_2024", drive);
  ASSERT_EQ(form.dos, "MUSIC\\CHRIST~2");
  ASSERT_TRUE(form.found);
  EXPECT_EQ(form.found->hostPath, (dir.path() / "music/christmas_2024").string());
  drive.knowDirectory(std::move(*form.found));
  dir.write("music/christmas_2022/WINTER22.ROL");  // CHRIST~2 is now christmas_2023

  DirectorySearch search(drive);
  EXPECT_EQ(songsAt(search, form.dos), std::vector<std::string>{"WINTER24.ROL"});
  // Appended, not concatenated: GCC 12 at -O3 takes `"\\" + std::string` for overlapping copies.
  std::string fromRoot = "\\";
  fromRoot.append(drive.currentDirectory().substr(1)).append("\\").append(form.dos);
  EXPECT_EQ(songsAt(search, fromRoot), std::vector<std::string>{"WINTER24.ROL"})
      << "named from the root";
  const DosDrive unknowing;
  DirectorySearch alone(unknowing);
  EXPECT_EQ(songsAt(alone, form.dos), std::vector<std::string>{"WINTER23.ROL"});
}

// A directory so deep that its DOS names are longer in all than a DOS name may be is still
// searched: only what follows the directory named is held to that length.
TEST(LinuxPath, ADeepDirectoryIsNoBadFileName) {
  TempDir dir;
  std::string deep;
  for (int level = 1; level <= 15; ++level) deep += "directory_" + std::to_string(level) + "/";
  dir.write(deep + "DEEP.ROL");
  const WorkingDirectory cwd(dir.path());
  DosDrive drive;
  LinuxPathForm form = dosFormOfLinuxPath(deep, drive);
  ASSERT_TRUE(form.found);
  const std::string pattern = form.dos + "\\*.rol";
  const DosDrive unknowing;
  DirectorySearch alone(unknowing);
  EXPECT_EQ(testing::failureOf([&] { alone.findFirst(pattern); }), BadFileName)
      << "too long for the DOS names alone: " << pattern;
  drive.knowDirectory(std::move(*form.found));
  DirectorySearch search(drive);
  EXPECT_EQ(search.findFirst(pattern), "DEEP.ROL");
  std::string below = form.dos;
  for (int level = 1; level <= 15; ++level) below += "\\ABCDEFGH";
  EXPECT_EQ(testing::failureOf([&] { search.findFirst(below + "\\*.rol"); }), BadFileName)
      << "what follows is held to the length";
}

// Through a directory that may be passed through but not read (0311), as Linux goes: the entry
// of exactly the typed name, whose alias cannot be told there. Run as an ordinary user, whom the
// permission bits bind.
TEST(LinuxPath, ADirectoryThatCannotBeListedIsPassedThroughByTheExactName) {
  const TempDir temp(TempDir::Reach::Everyone);
  temp.write("locked/My Music/SONG.ROL");
  std::filesystem::permissions(temp.path() / "locked", std::filesystem::perms(0311));
  const int result = testing::resultAsOrdinaryUser(temp.path(), [] {
    DosDrive drive;
    LinuxPathForm form = dosFormOfLinuxPath("locked/My Music", drive);
    if (!form.found) return 1;
    drive.knowDirectory(std::move(*form.found));
    DirectorySearch search(drive);
    return search.findFirst(form.dos + "\\*.rol") == "SONG.ROL" ? 0 : 2;
  });
  ASSERT_NE(result, testing::NoOrdinaryUser) << "cannot run as an ordinary user here";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace melvane
