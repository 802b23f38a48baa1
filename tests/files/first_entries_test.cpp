// SPDX-License-Identifier: MIT
#include "files/first_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace melvane {
namespace {

// One entry of a made-up directory: its host name and whether a search finds it (a file that
// is not hidden) or not (a directory, say).
struct Made {
  std::string hostName;
  bool found;
};

using Shown = std::vector<std::pair<std::string, std::string>>;  // host name, DOS name

bool foundIn(const std::vector<Made>& directory, const std::string& hostName) {
  return std::find_if(directory.begin(), directory.end(),
                      [&](const Made& made) { return made.hostName == hostName; })
      ->found;
}

Shown firstFound(const std::vector<DosEntry>& named, const std::vector<Made>& directory,
                 std::size_t wanted) {
  Shown shown;
  for (const DosEntry& entry : named) {
    if (shown.size() == wanted) break;
    if (foundIn(directory, entry.hostName)) shown.emplace_back(entry.hostName, entry.dosName);
  }
  return shown;
}

// The model: every entry named at once, then the first found ones.
Shown modelOf(const std::vector<Made>& directory, std::size_t wanted) {
  std::vector<DosEntry> all;
  for (const Made& made : directory) all.push_back({made.hostName, {}, 0});
  assignDosNames(all);
  return firstFound(all, directory, wanted);
}

// Offered one by one in the order given, as a directory is read.
Listing chosen(const std::vector<Made>& directory, std::size_t wanted) {
  FirstEntries first(wanted);
  for (const Made& made : directory) {
    first.note(made.hostName);
    if (first.admits(made.hostName)) first.keep({made.hostName, {}, 0}, made.found);
  }
  return std::move(first).finish();
}

// Names of a small alphabet, so that twins in other capitals, shared stems (numbers past 9
// shortening them), plain names shaped like aliases and their near-misses all turn up.
std::vector<Made> randomDirectory(std::mt19937& random, std::size_t size) {
  const std::vector<std::string> stems{"a",
                                       "A",
                                       "ab",
                                       "Ab",
                                       "abcdef",
                                       "ABCDEFG",
                                       "abcde",
                                       "My Long Song",
                                       "my long song",
                                       "abcde~1",
                                       "ABCDE~10",
                                       "ab~0",
                                       "~",
                                       "ABCDEF~2",
                                       "a b",
                                       ".a",
                                       ".hidden"};
  const std::vector<std::string> tails{"", "1", "2", "12", " x", "~1", "~3", "~11", "!"};
  const std::vector<std::string> extensions{".rol", ".ROL", ".rolx", ".Rol"};
  std::set<std::string> names;
  std::vector<Made> directory;
  while (directory.size() < size) {
    std::string name = stems[random() % stems.size()];
    name += tails[random() % tails.size()];
    name += extensions[random() % extensions.size()];
    if (!names.insert(name).second) continue;
    // A name with a leading dot is hidden; about one in five of the rest is no file.
    directory.push_back({name, name.front() != '.' && random() % 5 != 0});
  }
  return directory;
}

TEST(FirstEntries, TheFirstFoundAreNamedAsIfTheWholeDirectoryWere) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t wanted = 1 + random() % 12;
    const std::vector<Made> directory = randomDirectory(random, 5 + random() % 120);
    const Listing listing = chosen(directory, wanted);
    ASSERT_EQ(firstFound(listing.entries, directory, wanted), modelOf(directory, wanted))
        << "trial " << trial << ", " << wanted << " wanted of " << directory.size();
  }
}

// What is kept is what stands up to the last of the wanted found entries, no more; a directory
// with fewer found entries is kept whole.
TEST(FirstEntries, KeepsOnlyUpToTheLastWantedFoundEntry) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 100; ++trial) {
    const std::size_t wanted = 1 + random() % 20;
    std::vector<Made> directory = randomDirectory(random, 5 + random() % 120);
    std::vector<DosEntry> all;
    for (const Made& made : directory) all.push_back({made.hostName, {}, 0});
    assignDosNames(all);
    std::size_t needed = 0;
    std::size_t found = 0;
    while (needed < all.size() && found < wanted) {
      found += foundIn(directory, all[needed++].hostName) ? 1 : 0;
    }
    std::shuffle(directory.begin(), directory.end(), random);
    const Listing listing = chosen(directory, wanted);
    EXPECT_EQ(listing.entries.size(), needed) << "trial " << trial;
    EXPECT_EQ(listing.complete, found < wanted) << "trial " << trial;
  }
}

TEST(FirstEntries, ANameFurtherOnThatLooksLikeAnAliasIsAvoided) {
  // The long name comes first; the plain names shaped like its aliases stand after the cut.
  std::vector<Made> directory{
      {"My Long Song.rol", true}, {"MYLONG~2.ROL", true}, {"MYLONG~1.ROL", true}, {"z.rol", true}};
  const Listing listing = chosen(directory, 1);
  EXPECT_FALSE(listing.complete);
  EXPECT_EQ(firstFound(listing.entries, directory, 1),
            (Shown{{"My Long Song.rol", "MYLONG~3.ROL"}}));
  // Kept, a plain name keeps its own name.
  EXPECT_EQ(firstFound(chosen(directory, 3).entries, directory, 3),
            (Shown{{"My Long Song.rol", "MYLONG~3.ROL"},
                   {"MYLONG~1.ROL", "MYLONG~1.ROL"},
                   {"MYLONG~2.ROL", "MYLONG~2.ROL"}}));
}

TEST(FirstEntries, EntriesNotFoundBeforeTheCutStillTakeNamesAndNumbers) {
  // A directory "A.ROL" takes the plain name from the file "a.rol" after it; a hidden entry
  // takes the first number of its stem.
  const std::vector<Made> directory{
      {"zzz.rol", true}, {"My Long Song.rol", true},   {"a.rol", true},
      {"A.ROL", false},  {".my long song.rol", false}, {"My Long Song 2.rol", true}};
  const Listing listing = chosen(directory, 2);
  EXPECT_FALSE(listing.complete);
  EXPECT_EQ(firstFound(listing.entries, directory, 2),
            (Shown{{"a.rol", "A~1.ROL"}, {"My Long Song 2.rol", "MYLONG~2.ROL"}}));
}

}  // namespace
}  // namespace melvane
