// SPDX-License-Identifier: MIT
// Where the instrument bank is looked for: beside the songs, then "melvane" under the user's
// data directory, then under each system one, STANDARD.BNK in any letter case in every place.
#include "driver/bank_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sound/bank_lookup.h"
#include "support/other_user.h"
#include "support/song_fixtures.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using Directories = std::vector<std::string>;

// Covers the search in two halves. sharedBankDirectories is a plain calculation from three
// environment values and is checked by a table, without touching the disk. findBank is checked on
// real files in a temporary directory, with the shared directories passed in, so the user's own
// environment plays no part. The last test takes away the read permission of one directory and
// therefore runs its search under another user.
struct DirectoriesCase {
  const char* name;
  // In the order XDG_DATA_HOME, HOME, XDG_DATA_DIRS; a null pointer stands for a variable that is
  // not set.
  DataDirectoryVariables variables;
  Directories expected;
};

// Expected when XDG_DATA_DIRS is not set or empty. It has to be defined above the table, which
// copies it while being built.
const Directories SystemDefaults = {"/usr/local/share/melvane", "/usr/share/melvane"};

Directories homeThen(const std::string& home, const Directories& rest = SystemDefaults) {
  Directories all{home};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// The user's directory comes from XDG_DATA_HOME if that is absolute, otherwise from HOME, and
// drops out if neither is. The value "::rel:/opt/share/:" splits into five parts, of which only
// "/opt/share/" is absolute, and its last slash is not doubled. A list that is set but holds
// nothing absolute does not bring the system defaults back.
const DirectoriesCase DirectoriesCases[] = {
    {"nothing set but HOME",
     {nullptr, "/home/ann", nullptr},
     homeThen("/home/ann/.local/share/melvane")},
    {"HOME ending in a slash",
     {nullptr, "/home/ann/", nullptr},
     homeThen("/home/ann/.local/share/melvane")},
    {"XDG_DATA_HOME before HOME",
     {"/data/ann", "/home/ann", nullptr},
     homeThen("/data/ann/melvane")},
    {"XDG_DATA_HOME empty counts as not set",
     {"", "/home/ann", ""},
     homeThen("/home/ann/.local/share/melvane")},
    {"XDG_DATA_HOME not absolute is left out",
     {"data", "/home/ann", nullptr},
     homeThen("/home/ann/.local/share/melvane")},
    {"neither HOME nor XDG_DATA_HOME", {nullptr, nullptr, nullptr}, SystemDefaults},
    {"HOME not absolute", {nullptr, "ann", nullptr}, SystemDefaults},
    {"XDG_DATA_DIRS in its order",
     {"/d", nullptr, "/opt/share:/srv/share"},
     {"/d/melvane", "/opt/share/melvane", "/srv/share/melvane"}},
    {"XDG_DATA_DIRS: empty and relative parts left out",
     {"/d", nullptr, "::rel:/opt/share/:"},
     {"/d/melvane", "/opt/share/melvane"}},
    {"XDG_DATA_DIRS with nothing absolute", {"/d", nullptr, "rel"}, {"/d/melvane"}},
};

TEST(BankPlaces, TheSharedDirectoriesComeFromTheBaseDirectoryVariables) {
  for (const DirectoriesCase& c : DirectoriesCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sharedBankDirectories(c.variables), c.expected);
  }
}

// Songs in SONGS below the working directory; banks beside them or in three shared places.
class FindBankTest : public ::testing::Test {
 protected:
  std::optional<std::string> found() const {
    const Directories shared = {
        (root_.path() / "home/melvane").string(), (root_.path() / "missing/melvane").string(),
        (root_.path() / "local/melvane").string(), (root_.path() / "usr/melvane").string()};
    return findBank(drive_, "SONGS\\", shared);
  }
  std::string at(std::string_view relative) const { return (root_.path() / relative).string(); }
  void bank(std::string_view relative) const { root_.write(relative, testing::instrumentBank()); }

  testing::TempDir root_;
  // Takes its path from root_ and so must come after it; being declared later, it is also
  // destroyed first. drive_ follows both, so it is built with the working directory already in
  // place.
  testing::WorkingDirectory in_{root_.path()};
  DosDrive drive_;
};

TEST_F(FindBankTest, BesideTheSongsFirst) {
  root_.write("SONGS/WALTZ.ROL");
  bank("SONGS/Standard.Bnk");
  bank("home/melvane/STANDARD.BNK");
  // The path comes back with the letter case found on the disk, not the one searched for.
  EXPECT_EQ(found(), at("SONGS/Standard.Bnk"));
}

// Banks are added from the last place towards the first, so each new one has to win over those
// already there. Added the other way round, the first bank would hide the others and the order
// would go unchecked.
TEST_F(FindBankTest, ThenTheSharedDirectoriesInTheirOrder) {
  root_.write("SONGS/WALTZ.ROL");
  bank("usr/melvane/STANDARD.BNK");
  EXPECT_EQ(found(), at("usr/melvane/STANDARD.BNK"));
  bank("local/melvane/standard.bnk");
  EXPECT_EQ(found(), at("local/melvane/standard.bnk")) << "any letter case; a missing one skipped";
  bank("home/melvane/STANDARD.bnk");
  EXPECT_EQ(found(), at("home/melvane/STANDARD.bnk"));
}

// Each decoy breaks one condition: another name beside the songs, a longer name, the directory
// above a shared one, and a directory below one.
TEST_F(FindBankTest, OnlyThatName) {
  root_.write("SONGS/WALTZ.ROL");
  bank("SONGS/OTHER.BNK");
  bank("home/melvane/STANDARD.BNK.OLD");
  bank("home/STANDARD.BNK");  // beside the directory, not in it
  bank("local/melvane/sub/STANDARD.BNK");
  EXPECT_EQ(found(), std::nullopt);
}

// Only an ordinary file is a bank: anything else of its name, beside the songs or in a shared
// directory, is passed over and the search goes on. A link to a bank is one.
TEST_F(FindBankTest, OnlyAnOrdinaryFileIsABank) {
  namespace fs = std::filesystem;
  const auto directory = [](const fs::path& at) { fs::create_directories(at); };
  const auto fifo = [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
  const auto device = [](const fs::path& at) { fs::create_symlink("/dev/null", at); };
  const auto linkToDirectory = [this](const fs::path& at) {
    fs::create_directories(root_.path() / "elsewhere");
    fs::create_symlink(root_.path() / "elsewhere", at);
  };
  const auto dangling = [](const fs::path& at) { fs::create_symlink("nothing-there", at); };
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } kinds[] = {{"a directory", directory},
               {"a FIFO", fifo},
               {"a device, through a link", device},
               {"a link to a directory", linkToDirectory},
               {"a dangling link", dangling}};
  root_.write("SONGS/WALTZ.ROL");
  bank("usr/melvane/STANDARD.BNK");
  fs::create_directories(root_.path() / "home/melvane");
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (const char* place : {"SONGS/STANDARD.BNK", "home/melvane/standard.bnk"}) {
      kind.make(root_.path() / place);
    }
    EXPECT_EQ(found(), at("usr/melvane/STANDARD.BNK"));
    for (const char* place : {"SONGS/STANDARD.BNK", "home/melvane/standard.bnk"}) {
      fs::remove_all(root_.path() / place);
    }
  }
  fs::create_symlink(at("usr/melvane/STANDARD.BNK"), at("home/melvane/Standard.Bnk"));
  EXPECT_EQ(found(), at("home/melvane/Standard.Bnk")) << "a link to a bank";
}

// A file of the bank's name that can be no bank is passed over as a directory of that name is,
// beside the songs and in a shared directory alike, and the search goes on in its order.
TEST_F(FindBankTest, AFileThatIsNoBankIsPassedOver) {
  namespace fs = std::filesystem;
  const std::string good = testing::instrumentBank();  // one instrument: a list of 12 bytes
  // The header's count of the entries in use (byte 8) and where their list begins (byte 12).
  const auto announcing = [&](int entries, std::uint32_t listAt) {
    std::string bytes = good;
    bytes[8] = static_cast<char>(entries & 0xFF);
    bytes[9] = static_cast<char>(entries >> 8);
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<char>(listAt >> (8 * i) & 0xFF);
    return bytes;
  };
  const struct {
    const char* name;
    std::string bytes;
  } noBanks[] = {
      {"an empty file", ""},
      {"larger than any bank", std::string(LargestBank + 1, '\0')},
      {"cut short inside its header", good.substr(0, BankHeaderSize - 1)},
      {"too short for the list its header announces", announcing(300, 28)},
      {"its list said to begin past its end", announcing(1, 1U << 30)},
      {"its list ending a byte past its end",
       announcing(1, static_cast<std::uint32_t>(good.size() - 11))},
  };
  root_.write("SONGS/WALTZ.ROL");
  bank("usr/melvane/STANDARD.BNK");
  for (const auto& noBank : noBanks) {
    SCOPED_TRACE(noBank.name);
    root_.write("SONGS/STANDARD.BNK", noBank.bytes);
    root_.write("home/melvane/standard.bnk", noBank.bytes);
    EXPECT_EQ(found(), at("usr/melvane/STANDARD.BNK"));
  }

  // What still can be a bank is one: the largest there can be, one whose list ends at its last
  // byte, one that holds no instrument, one whose records lie past its end (they are lacking).
  const struct {
    const char* name;
    std::string bytes;
  } banks[] = {
      {"the largest there can be", std::string(LargestBank, '\0')},
      {"its list ending at its last byte",
       announcing(1, static_cast<std::uint32_t>(good.size() - 12))},
      {"no instrument", rol::encodeBank({})},
      {"records cut off", good.substr(0, BankHeaderSize + 12)},
  };
  for (const auto& aBank : banks) {
    SCOPED_TRACE(aBank.name);
    root_.write("home/melvane/standard.bnk", aBank.bytes);
    EXPECT_EQ(found(), at("home/melvane/standard.bnk"));
  }
  fs::remove(root_.path() / "home/melvane/standard.bnk");
  fs::remove(root_.path() / "usr/melvane/STANDARD.BNK");
  EXPECT_EQ(found(), std::nullopt) << "none usable: no bank, as when there is none at all";
}

// A shared directory that cannot be read is passed over, not a failure of the program. The
// superuser reads every directory, so the search runs as an ordinary user.
TEST(FindBank, AnUnreadableSharedDirectoryIsPassedOver) {
  const testing::TempDir root(testing::TempDir::Reach::Everyone);
  root.write("SONGS/WALTZ.ROL");
  root.write("home/melvane/STANDARD.BNK", testing::instrumentBank());
  root.write("usr/melvane/STANDARD.BNK", testing::instrumentBank());
  std::filesystem::permissions(root.path() / "home/melvane", std::filesystem::perms::none);
  const std::string expected = (root.path() / "usr/melvane/STANDARD.BNK").string();
  const int result = testing::resultAsOrdinaryUser(root.path(), [&] {
    const DosDrive drive;
    const Directories shared = {(root.path() / "home/melvane").string(),
                                (root.path() / "usr/melvane").string()};
    return findBank(drive, "SONGS\\", shared) == expected ? 0 : 1;
  });
  ASSERT_NE(result, testing::NoOrdinaryUser) << "cannot run as an ordinary user here";
  EXPECT_EQ(result, 0) << "the unreadable directory passed over, the next one's bank found";
}

}  // namespace
}  // namespace melvane
