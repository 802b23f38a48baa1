// SPDX-License-Identifier: MIT
#include "files/normalise_name.h"

#include <gtest/gtest.h>

#include <string>

#include "support/failure_of.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using testing::failureOf;

// Checks how normaliseName turns a typed name into a full path on drive C, or refuses it with 64
// or 68. Tables of names go through check, which compares the failure number and, for accepted
// names, the path. The fixture works from the root, so expected paths need no directory prefix;
// the last test uses nested directories instead.
constexpr int Accepted = 0;
constexpr int BadFileName = 64;
constexpr int DeviceUnavailable = 68;

struct NameCase {
  std::string name;
  std::string full;  // expected result when accepted
  int failure = Accepted;
};

// With the working directory at the root, relative names start at "\".
class NormaliseAtRoot : public ::testing::Test {
 protected:
  void check(const NameCase& c) {
    std::string result;
    // A refusal throws before the assignment, so result is compared only for accepted names.
    const int failure = failureOf([&] { result = normaliseName(c.name, drive_); });
    EXPECT_EQ(failure, c.failure) << '"' << c.name << '"';
    if (c.failure == Accepted) {
      EXPECT_EQ(result, c.full) << '"' << c.name << '"';
    }
  }

  testing::WorkingDirectory root_{"/"};
  DosDrive drive_;
};

// Without a dot the ninth letter starts the extension, and what exceeds three is cut: PLAYLISTONE
// gives PLAYLIST.ONE. Nine letters before a written dot are refused instead.
TEST_F(NormaliseAtRoot, TruncatesToEightAndThree) {
  const NameCase cases[] = {
      {"PLAYLISTONE", "C:\\PLAYLIST.ONE"},
      {"MYLIST.DATA", "C:\\MYLIST.DAT"},
      {"PLAYLISTS.DAT", "", BadFileName},
      {"playlist.lst", "C:\\PLAYLIST.LST"},
      {"ABCDEFGH.X", "C:\\ABCDEFGH.X"},
      {"ABCDEFGHIJKLMNOP", "C:\\ABCDEFGH.IJK"},
      {"a b", "C:\\A B"},
      {"ABC.", "C:\\ABC."},
      {"\xc3\xa9t\xc3\xa9", "C:\\\xc3\xa9T\xc3\xa9"},
  };
  for (const NameCase& c : cases) check(c);
}

// Separators stay as typed, "/" or "\", even when doubled.
TEST_F(NormaliseAtRoot, DriveAndStart) {
  const NameCase cases[] = {
      {"c:x", "C:\\X"},
      {"C:\\songs\\*.rol", "C:\\SONGS\\*.ROL"},
      {"/songs/x", "C:/SONGS/X"},
      {"songs/\\*.rol", "C:\\SONGS/\\*.ROL"},
      {"", "C:\\"},
      {"c:", "C:\\"},
      {"\\", "C:\\"},
      {"D:X", "", DeviceUnavailable},
      {"a:\\", "", DeviceUnavailable},
      {" c:\\songs", "", BadFileName},  // the colon is no longer the second character
  };
  for (const NameCase& c : cases) check(c);
}

// ".." removes the component before it; where none is left, the name is refused rather than held
// at the root.
TEST_F(NormaliseAtRoot, DotComponents) {
  const NameCase cases[] = {
      {"a\\.\\b", "C:\\A\\B"}, {"a\\b\\..\\c", "C:\\A\\C"}, {"a\\..", "C:\\"},
      {"..", "", BadFileName}, {"\\..", "", BadFileName},   {"a\\..\\..", "", BadFileName},
      {".x", "", BadFileName}, {"a\\...", "", BadFileName}, {"a.b.c", "", BadFileName},
      {".", "C:\\"},
  };
  for (const NameCase& c : cases) check(c);
}

TEST_F(NormaliseAtRoot, RefusedCharacters) {
  for (const char c : std::string("\"+,:;<=>[]|\x01\x1f")) {
    check({std::string("AB") + c + "C", "", BadFileName});
  }
  // The explicit length 4 keeps the NUL inside the name; as a plain literal it would end at "AB".
  check({std::string("AB\0C", 4), "", BadFileName});
  check({"a*?b", "C:\\A*?B"});  // wildcards stay
  // Sixteen accepted characters: eight make the name, "-@^" the extension, and the rest is cut.
  check({"!#$%&'()-@^_`{}~", "C:\\!#$%&'().-@^"});
}

TEST_F(NormaliseAtRoot, AtMost129Characters) {
  // "C:" and 16 components of "\" and 7 letters: 2 + 16 * 8 = 130.
  std::string name;
  for (int i = 0; i < 16; ++i) name += "\\ABCDEFG";
  // One letter less makes 129 characters, the drive included, which is still accepted.
  check({name.substr(0, name.size() - 1), "C:" + name.substr(0, name.size() - 1)});
  check({name, "", BadFileName});
}

TEST_F(NormaliseAtRoot, TheDriveIsCheckedBeforeTheCharacters) {
  // The name has two faults, and the drive's 68 wins over the character's 64.
  check({"D:<", "", DeviceUnavailable});
}

TEST(Normalise, RelativeNamesStartAtTheCurrentDirectory) {
  const testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "songs" / "old");
  const testing::WorkingDirectory in(temp.path() / "songs" / "old");
  const DosDrive drive;
  const std::string current = drive.currentDirectory();
  // The directories above depend on the host, so just the tail is checked; the cut below relies on
  // it.
  ASSERT_TRUE(current.ends_with("\\SONGS\\OLD")) << current;
  // Drops the four characters of "\OLD".
  const std::string parent = current.substr(0, current.size() - 4);
  EXPECT_EQ(normaliseName("list.lst", drive), "C:" + current + "\\LIST.LST");
  EXPECT_EQ(normaliseName("", drive), "C:" + current + "\\");
  EXPECT_EQ(normaliseName("..\\x", drive), "C:" + parent + "\\X");
  EXPECT_EQ(normaliseName("\\x", drive), "C:\\X");
}

}  // namespace
}  // namespace melvane
