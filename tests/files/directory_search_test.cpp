// SPDX-License-Identifier: MIT
#include "files/directory_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/dos_names.h"
#include "files/wildcard.h"
#include "support/failure_of.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;
using testing::failureOf;

// Checks a wildcard search that hands out the DOS names of ordinary files one at a time: findFirst
// starts it and gives the first name, findNext gives the following ones, and an empty text marks
// the end. After that end the search is idle and findNext fails with the number below. The tests
// build real directories and make one the working directory before they search, since the patterns
// are mostly relative to it. Later tests cover the limit on names kept, the reuse of a listing
// between searches, and a directory that may not be read.
constexpr int IllegalFunctionCall = 5;

// Runs one search to its end, so the search is idle again on return. A failure thrown by either
// call passes through to the test.
std::vector<std::string> allNames(DirectorySearch& search, std::string_view pattern) {
  std::vector<std::string> names;
  for (std::string name = search.findFirst(pattern); !name.empty(); name = search.findNext()) {
    names.push_back(name);
  }
  return names;
}

// A song directory with everything a search must skip beside the songs it must find.
class SongDirectory : public ::testing::Test {
 protected:
  // Of the special entries only link.rol is to be found, because it leads to an ordinary file. The
  // directory, the FIFO, the dangling link and the link to a directory all carry the right
  // extension and must still be skipped.
  void SetUp() override {
    // "A.rol" and "a.rol" are two files on Linux but claim the same DOS name, so one of them needs
    // an alias. "x.rolx" has an extension too long for DOS, which is cut to ROL and so matches
    // "*.rol".
    for (const char* name : {"b.rol", "A.rol", "a.rol", "My Long Song.rol", "My Long Story.rol",
                             "x.rolx", "SONG.ROL", ".hidden.rol", "notes.txt", "README"}) {
      temp_.write(std::string("songs/") + name, "data");
    }
    fs::create_directory(songs_ / "sub.rol");
    // mkfifo returns 0 on success. ASSERT stops the test here, as without the FIFO it would no
    // longer check that one is skipped.
    ASSERT_EQ(::mkfifo((songs_ / "pipe.rol").c_str(), 0600), 0);
    fs::create_symlink("nowhere", songs_ / "gone.rol");
    fs::create_symlink("b.rol", songs_ / "link.rol");
    fs::create_symlink("sub.rol", songs_ / "dirlink.rol");
  }

  testing::TempDir temp_;
  // Members are initialised in the order they are declared: this path needs temp_, and search_
  // needs drive_. The working directory changes later, in the test bodies.
  fs::path songs_ = temp_.path() / "songs";
  DosDrive drive_;
  DirectorySearch search_{drive_};
};

// Whole lists are compared, so the right names in another order fail too. A~1.ROL comes from the
// clash of "A.rol" and "a.rol", X~1.ROL from "x.rolx".
const std::vector<std::string> ExpectedSongs{"A.ROL",        "A~1.ROL",      "B.ROL",    "LINK.ROL",
                                             "MYLONG~1.ROL", "MYLONG~2.ROL", "SONG.ROL", "X~1.ROL"};

TEST_F(SongDirectory, FindsOrdinaryFilesInListingOrder) {
  const testing::WorkingDirectory in(songs_);
  EXPECT_EQ(allNames(search_, "*.rol"), ExpectedSongs);
}

TEST_F(SongDirectory, PatternsThatNameTheSameDirectory) {
  const testing::WorkingDirectory in(temp_.path());
  // The path of the temporary directory in DOS form is not known beforehand, so the drive is asked
  // for it. This must come after the change of working directory.
  const std::string absolute = "C:" + drive_.currentDirectory() + "\\SONGS\\*.ROL";
  // The directory songs\x does not exist. The pattern still works because ".." cancels "x" without
  // x being looked up.
  for (const std::string pattern : {"songs\\*.rol", "songs/*.rol", "songs/\\*.rol", "songs//*.rol",
                                    ".\\songs\\x\\..\\*.rol", absolute.c_str()}) {
    EXPECT_EQ(allNames(search_, pattern), ExpectedSongs) << pattern;
  }
}

TEST_F(SongDirectory, TwoSearchesAgree) {
  const testing::WorkingDirectory in(songs_);
  const auto first = allNames(search_, "*.ROL");
  // The same object searches again after reaching its end. Aliases must come out the same, or a
  // name handed out earlier could mean another file.
  EXPECT_EQ(allNames(search_, "*.ROL"), first);
}

TEST_F(SongDirectory, OtherPatterns) {
  const testing::WorkingDirectory in(songs_);
  EXPECT_EQ(allNames(search_, "a*.rol"), (std::vector<std::string>{"A.ROL", "A~1.ROL"}));
  EXPECT_EQ(allNames(search_, "*.txt"), (std::vector<std::string>{"NOTES.TXT"}));
  EXPECT_EQ(allNames(search_, "song.rol"), (std::vector<std::string>{"SONG.ROL"}));
  // A pattern without a dot asks for names without an extension, so "*" does not mean every file.
  EXPECT_EQ(allNames(search_, "*").size(), 1U);  // README, the one without an extension
  // The empty pattern gives the 8 songs plus NOTES.TXT and README, 10 names in all.
  EXPECT_EQ(allNames(search_, "").size(), ExpectedSongs.size() + 2);  // every file
}

TEST_F(SongDirectory, NothingFoundIsTheEmptyTextAndIdle) {
  const testing::WorkingDirectory in(temp_.path());
  // A missing directory, a blank name and a file used as a directory all count as nothing found;
  // none of them is a failure.
  for (const char* pattern :
       {"missing\\*.rol", "songs\\ \\*.rol", "songs\\ ", "songs\\*.mid", "songs\\README\\*.*"}) {
    EXPECT_EQ(search_.findFirst(pattern), "") << pattern;
    EXPECT_EQ(failureOf([&] { search_.findNext(); }), IllegalFunctionCall) << pattern;
  }
}

TEST_F(SongDirectory, FindNextAfterTheEndIsAnIllegalFunctionCall) {
  const testing::WorkingDirectory in(songs_);
  EXPECT_EQ(failureOf([&] { search_.findNext(); }), IllegalFunctionCall);
  allNames(search_, "*.rol");
  // The location is taken on the line directly above the findNext call, and the check adds 1 to
  // it. Those two lines must stay adjacent: anything put between them, even a comment, breaks the
  // test.
  std::source_location where;
  try {
    where = std::source_location::current();
    search_.findNext();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), IllegalFunctionCall);
    EXPECT_EQ(failure.where().line(), where.line() + 1);  // the caller's call site
  }
}

TEST_F(SongDirectory, ANewSearchAbandonsTheOldOne) {
  const testing::WorkingDirectory in(songs_);
  EXPECT_EQ(search_.findFirst("*.rol"), "A.ROL");
  EXPECT_EQ(search_.findFirst("*.txt"), "NOTES.TXT");
  // "*.rol" still had seven names to give. The empty text shows that the search follows "*.txt",
  // whose only match is used up.
  EXPECT_EQ(search_.findNext(), "");
}

TEST_F(SongDirectory, RefusedPatternsFail) {
  const testing::WorkingDirectory in(songs_);
  // A blank ahead of the drive letter gets the pattern refused with 64, while a drive other than
  // C: gives 68.
  EXPECT_EQ(failureOf([&] { search_.findFirst(" c:\\songs\\*.rol"); }), 64);
  EXPECT_EQ(failureOf([&] { search_.findFirst("d:\\*.rol"); }), 68);
}

TEST(DirectorySearch, TypedLongNamesAndAliasesReachTheDirectory) {
  const testing::TempDir temp;
  temp.write("Long Folder Name/song.rol");
  temp.write("PlaylistDirectory/other.rol");
  const testing::WorkingDirectory in(temp.path());
  const DosDrive drive;
  DirectorySearch search(drive);
  // The alias, the full name in small letters and the shorter "Long Folder" must all lead to the
  // same directory.
  for (const char* pattern : {"LONGFO~1\\*.ROL", "long folder name\\*.rol", "Long Folder\\*.rol"}) {
    EXPECT_EQ(allNames(search, pattern), (std::vector<std::string>{"SONG.ROL"})) << pattern;
  }
  EXPECT_EQ(allNames(search, "PlaylistDirectory/*.rol"), (std::vector<std::string>{"OTHER.ROL"}));
}

TEST(DirectorySearch, KeepsTheFirstThousand) {
  const testing::TempDir temp;
  // Counting from 10000 keeps all the names equally long, so their order as text is their order as
  // numbers. The files run to 11004; the thousandth is 10999, and the last five are dropped.
  for (int i = 0; i < 1005; ++i) temp.write("s/" + std::to_string(10000 + i) + ".rol");
  const testing::WorkingDirectory in(temp.path() / "s");
  const DosDrive drive;
  DirectorySearch search(drive);
  const auto names = allNames(search, "*.rol");
  ASSERT_EQ(names.size(), DirectorySearch::MaxNames);
  EXPECT_EQ(names.front(), "10000.ROL");
  EXPECT_EQ(names.back(), "10999.ROL");
}

// The names a search of the directory gives, found the simple way: every entry of the extension
// named at once, in order, then the first thousand that are not hidden and are ordinary files.
std::vector<std::string> everyEntryNamed(const fs::path& directory, std::string_view pattern) {
  const DosPattern wanted(pattern);
  std::vector<DosEntry> all;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    // Hidden names and directories go in as well, because they take plain names and alias numbers
    // from the others. They may be sorted out only after the naming.
    if (wanted.matchesExtension(dosExtensionOf(name))) all.push_back({name, {}, 0});
  }
  // directory_iterator gives entries in no set order, so the order of the result rests on this
  // call.
  assignDosNames(all);
  std::vector<std::string> names;
  for (const DosEntry& entry : all) {
    if (names.size() == DirectorySearch::MaxNames) break;
    // With an error code, an entry that cannot be examined counts as not ordinary instead of
    // throwing.
    std::error_code ignored;
    // The dot is looked for in the host name, since the DOS name does not keep it: ".cache"
    // becomes CACHE~1.
    if (entry.hostName.front() != '.' && wanted.matches(entry.dosName) &&
        fs::is_regular_file(directory / entry.hostName, ignored)) {
      names.push_back(entry.dosName);
    }
  }
  return names;
}

// More songs than are kept, made in random order: long names sharing one stem (their aliases
// run on past the thousand kept), with what must not be found among the first thousand in
// order (directories taking a plain name or a number, hidden names, links, a FIFO) and plain
// names shaped like aliases after them.
TEST(DirectorySearch, TheThousandKeptOfALargerDirectoryAreTheFirstInOrder) {
  const testing::TempDir temp;
  const fs::path songs = temp.path() / "s";
  fs::create_directory(songs);
  std::vector<std::string> files;
  // Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string at -O3.
  for (int i = 0; i < 300; ++i) files.push_back(std::string("A").append(std::to_string(1000 + i)));
  // With the 300 plain names these make 1600 songs, well past the limit of 1000.
  for (int i = 0; i < 1300; ++i) {
    files.push_back(std::string("My Long Song ").append(std::to_string(i)));
  }
  for (std::string& name : files) name.append(".rol");
  for (const char* name : {".My Long Song.rol", ".hidden.rol", "a1003.rol", "MYLONG~5.ROL",
                           "mylon~12.rol", "MYLO~123.ROL", "MYLONG~1", "MYLONG~3.ROLX"}) {
    files.emplace_back(name);
  }
  // The fixed seed gives the same order on each run, so a failure can be repeated.
  std::mt19937 random(11);
  std::shuffle(files.begin(), files.end(), random);
  for (const std::string& name : files) temp.write(std::string("s/").append(name));
  // A1004.ROL clashes with the file A1004.rol. The directory is never found itself, yet its name
  // still forces an alias on the file.
  for (const char* name : {"A1004.ROL", "My Long Song 50 dir.rol", "My Long Song 7.rolx"}) {
    fs::create_directory(songs / name);
  }
  fs::create_symlink("nowhere", songs / "My Long Song 200 gone.rol");
  fs::create_symlink("A1000.rol", songs / "My Long Song 300 link.rol");
  fs::create_symlink("A1004.ROL", songs / "My Long Song 301 dirlink.rol");
  ASSERT_EQ(::mkfifo((songs / "My Long Song 400 pipe.rol").c_str(), 0600), 0);

  const testing::WorkingDirectory in(temp.path());
  const DosDrive drive;
  // With a settling time of zero a listing may be reused at once. "*.rol" stands first and last in
  // the list, so it is also searched again after other patterns.
  DirectorySearch search(drive, std::chrono::milliseconds(0));
  for (const char* pattern : {"*.rol", "*.ROL", "my*.rol", "????????.rol", "*.rol"}) {
    const std::vector<std::string> expected = everyEntryNamed(songs, pattern);
    EXPECT_EQ(allNames(search, std::string("s\\").append(pattern)), expected) << pattern;
  }
  const std::vector<std::string> expected = everyEntryNamed(songs, "*.rol");
  ASSERT_EQ(expected.size(), DirectorySearch::MaxNames);
  // The real file MYLONG~5.ROL stands past the thousand kept. As its name is taken, no long name
  // may get it as an alias, so it must not appear at all.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), "MYLONG~5.ROL"), 0);
  for (const char* aliased : {"A1003~1.ROL", "A1004~1.ROL"}) {
    EXPECT_EQ(std::count(expected.begin(), expected.end(), aliased), 1) << aliased;
  }
}

TEST(DirectorySearch, FindsSongsFromAHiddenWorkingDirectory) {
  const testing::TempDir temp;
  temp.write(".cache/tunes/x.rol");
  const testing::WorkingDirectory in(temp.path() / ".cache" / "tunes");
  const DosDrive drive;
  // The leading dot hides an entry from a search but does not keep a directory from being used: it
  // has an alias like any long name.
  EXPECT_TRUE(drive.currentDirectory().ends_with("\\CACHE~1\\TUNES")) << drive.currentDirectory();
  DirectorySearch search(drive);
  EXPECT_EQ(allNames(search, "*.rol"), (std::vector<std::string>{"X.ROL"}));
}

// The second search of a directory that stood unchanged reuses the listing of the first; one
// changed since must be read again.
TEST(DirectorySearch, ASearchAfterAChangeSeesTheChange) {
  constexpr std::chrono::milliseconds settled{50};
  // Waits 150 ms against a settling time of 50 ms, which leaves a margin on a slow machine.
  const auto letSettle = [settled] { std::this_thread::sleep_for(3 * settled); };
  const testing::TempDir temp;
  temp.write("s/ONE.ROL");
  temp.write("s/TWO.ROL");
  const testing::WorkingDirectory in(temp.path());
  const DosDrive drive;
  DirectorySearch search(drive, settled);
  const std::vector<std::string> both{"ONE.ROL", "TWO.ROL"};

  letSettle();
  EXPECT_EQ(allNames(search, "s\\*.rol"), both);
  EXPECT_EQ(allNames(search, "s\\*.rol"), both);
  // Another pattern on the unchanged directory must be matched afresh, even if the listing is
  // reused.
  EXPECT_EQ(allNames(search, "s\\O*.rol"), std::vector<std::string>{"ONE.ROL"});
  temp.write("s/THREE.ROL");
  EXPECT_EQ(allNames(search, "s\\*.rol"),
            (std::vector<std::string>{"ONE.ROL", "THREE.ROL", "TWO.ROL"}));
  fs::remove(temp.path() / "s" / "THREE.ROL");
  EXPECT_EQ(allNames(search, "s\\*.rol"), both);

  letSettle();
  EXPECT_EQ(allNames(search, "s\\*.rol"), both);
  // The path stays the same but now leads to another directory, so a listing remembered by path
  // alone would give the old songs.
  fs::rename(temp.path() / "s", temp.path() / "old");
  temp.write("s/OTHER.ROL");
  EXPECT_EQ(allNames(search, "s\\*.rol"), std::vector<std::string>{"OTHER.ROL"});

  letSettle();
  EXPECT_EQ(allNames(search, "s\\*.rol"), std::vector<std::string>{"OTHER.ROL"});
  fs::remove(temp.path() / "s" / "OTHER.ROL");
  // The name is the same as before, but it now belongs to a directory. A search that compared
  // names alone would still report it.
  fs::create_directory(temp.path() / "s" / "OTHER.ROL");
  EXPECT_EQ(allNames(search, "s\\*.rol"), std::vector<std::string>{});
}

// A directory that may be passed through but not read (0311: not even by its owner); run as an
// ordinary user, whom the permission bits bind: nobody, when the tests run as the superuser,
// who reads every directory.
TEST(DirectorySearch, AnUnreadableDirectoryIsAnAccessError) {
  // The other user has to pass through the temporary directory itself to reach "locked".
  const testing::TempDir temp(testing::TempDir::Reach::Everyone);
  fs::create_directory(temp.path() / "locked");
  { std::ofstream(temp.path() / "locked" / "x.rol"); }
  fs::permissions(temp.path() / "locked", fs::perms(0311));
  // The drive and the search are made inside the function, so all their work runs with the
  // ordinary user's rights. The failure number comes back as the result.
  const int result = testing::resultAsOrdinaryUser(temp.path(), [] {
    const DosDrive drive;
    DirectorySearch search(drive);
    return failureOf([&] { search.findFirst("locked\\*.rol"); });
  });
  ASSERT_NE(result, testing::NoOrdinaryUser) << "cannot run as an ordinary user here";
  // Unlike a missing directory, which gives the empty text, one that cannot be read is a failure.
  EXPECT_EQ(result, 75);
}

}  // namespace
}  // namespace melvane
