// SPDX-License-Identifier: MIT
#include "files/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/wildcard.h"

namespace melvane {
namespace {

// host name -> DOS name, for one directory holding exactly these entries
std::map<std::string, std::string> namesOf(std::vector<std::string> hostNames) {
  // The DOS name starts empty and is filled in by assignDosNames.
  std::vector<DosEntry> entries;
  for (std::string& name : hostNames) entries.push_back({std::move(name), {}, 0});
  assignDosNames(entries);
  // Naming also reorders the entries, so the result is keyed by host name and does not depend on
  // their places.
  std::map<std::string, std::string> names;
  for (const DosEntry& entry : entries) names[entry.hostName] = entry.dosName;
  return names;
}

// One directory as a whole, because the alias of a name depends on the other names beside it.
struct NamingCase {
  const char* what;
  std::vector<std::string> directory;
  std::map<std::string, std::string> expected;
};

TEST(DosNames, FittingNamesInCapitalsOthersAliased) {
  // An alias is at most six characters of the stem, a tilde and a number, with the extension cut
  // to three. In archive.tar.gz the last dot starts the extension, the other dot is dropped, and
  // ARCHIVETAR shortens to ARCHIV~1.GZ. A stem with nothing usable left becomes an underscore.
  const NamingCase cases[] = {
      {"8.3 names in capitals",
       {"song.rol", "README", "Mix.Rol", "ABCDEFGH.XYZ"},
       {{"song.rol", "SONG.ROL"},
        {"README", "README"},
        {"Mix.Rol", "MIX.ROL"},
        {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"}}},
      {"two long names sharing six characters",
       {"My Long Story.rol", "My Long Song.rol"},
       {{"My Long Song.rol", "MYLONG~1.ROL"}, {"My Long Story.rol", "MYLONG~2.ROL"}}},
      {"case twins: the first in listing order keeps the name",
       {"a.rol", "A.ROL", "A.rol"},
       {{"A.ROL", "A.ROL"}, {"A.rol", "A~1.ROL"}, {"a.rol", "A~2.ROL"}}},
      {"blanks, UTF-8 and control bytes left out",
       {"a b.rol", "caf\xc3\xa9.rol", "tab\tx.rol", "\xe6\x97\xa5.rol"},
       {{"a b.rol", "AB~1.ROL"},
        {"caf\xc3\xa9.rol", "CAF~1.ROL"},
        {"tab\tx.rol", "TABX~1.ROL"},
        {"\xe6\x97\xa5.rol", "_~1.ROL"}}},
      {"long extension and several dots",
       {"x.rolx", "a.b.c", "archive.tar.gz"},
       {{"x.rolx", "X~1.ROL"}, {"a.b.c", "AB~1.C"}, {"archive.tar.gz", "ARCHIV~1.GZ"}}},
      {"nine characters, a trailing dot, refused characters",
       {"PLAYLISTS", "abc.", "a+b.rol", "s*.rol"},
       {{"PLAYLISTS", "PLAYLI~1"},
        {"abc.", "ABC~1"},
        {"a+b.rol", "AB~1.ROL"},
        {"s*.rol", "S~1.ROL"}}},
      {"hidden names get aliases without their dot",
       {".profile", ".songs.rol"},
       {{".profile", "PROFIL~1"}, {".songs.rol", "SONGS~1.ROL"}}},
      {"an alias never takes a real file's name",
       {"My Long Song.rol", "MYLONG~1.ROL"},
       {{"MYLONG~1.ROL", "MYLONG~1.ROL"}, {"My Long Song.rol", "MYLONG~2.ROL"}}},
  };
  for (const NamingCase& c : cases) {
    EXPECT_EQ(namesOf(c.directory), c.expected) << c.what;
  }
}

TEST(DosNames, NumbersPastNineShortenTheStem) {
  std::vector<std::string> directory;
  // All twelve share the stem LONGNAME100 and so on, cut to LONGNA. The tenth, number 109, needs
  // two digits, so the stem gives up one more letter and LONGN~10 still has eight characters.
  for (int i = 0; i < 12; ++i) directory.push_back("Long Name " + std::to_string(100 + i) + ".rol");
  const auto names = namesOf(directory);
  EXPECT_EQ(names.at("Long Name 100.rol"), "LONGNA~1.ROL");
  EXPECT_EQ(names.at("Long Name 108.rol"), "LONGNA~9.ROL");
  EXPECT_EQ(names.at("Long Name 109.rol"), "LONGN~10.ROL");
  EXPECT_EQ(names.at("Long Name 111.rol"), "LONGN~12.ROL");
}

TEST(DosNames, SameContentsSameNamesWhateverTheReadingOrder) {
  std::vector<std::string> directory;
  // The capital alternates from name to name. As case is ignored in the order, both spellings mix
  // into one sequence, and all 200 names compete for aliases of one stem.
  for (int i = 0; i < 200; ++i) {
    directory.push_back((i % 2 ? "Song number " : "song number ") + std::to_string(i) + ".rol");
  }
  const auto first = namesOf(directory);
  // A fixed seed, so the second reading order is the same on each run.
  std::mt19937 shuffler(7);
  std::shuffle(directory.begin(), directory.end(), shuffler);
  EXPECT_EQ(namesOf(directory), first);
  std::vector<std::string> unique;
  for (const auto& [host, dos] : first) unique.push_back(dos);
  // Sorting brings equal names together, so one pass over neighbours proves that no DOS name was
  // given twice.
  std::sort(unique.begin(), unique.end());
  EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end());
}

TEST(DosNames, ListingOrderIgnoresCaseThenBytes) {
  // The underscore lies between the capitals and the small letters in ASCII. That it comes last
  // shows that letters are compared as capitals; compared as small letters it would come first. A
  // before a is then settled by the bytes.
  std::vector<DosEntry> entries{
      {"b", {}, 0}, {"a", {}, 0}, {"C", {}, 0}, {"A", {}, 0}, {"_", {}, 0}};
  assignDosNames(entries);
  std::vector<std::string> order;
  for (const DosEntry& entry : entries) order.push_back(entry.hostName);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "a", "b", "C", "_"}));
}

TEST(DosNames, TheExtensionIsKnownBeforeTheName) {
  // The extension worked out from the host name alone must agree with the one in the assigned DOS
  // name, or a choice made by extension before naming would miss entries. A leading dot starts no
  // extension, so .rol has none, and the blanks in r o l drop out.
  for (const std::string name : {"x.rolx", "Song.rol", "a.b.c", "README", ".rol", "a b.r o l"}) {
    const auto names = namesOf({name});
    const std::string& dos = names.at(name);
    const auto dot = dos.find('.');
    EXPECT_EQ(dosExtensionOf(name), dot == std::string::npos ? "" : dos.substr(dot + 1)) << name;
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosWildcards, EightThreeMatching) {
  // Name and extension are matched apart. A question mark may stand for nothing at the end of a
  // part, so SONG? fits SONG, but in S?NG it uses up the N of SNG and the rest fails. What follows
  // a star within a part is ignored, which is why A*B fits AXYZ. A star alone asks for a name
  // without an extension.
  const MatchCase cases[] = {
      {"*.ROL", "SONG.ROL", true},
      {"*.ROL", "X~1.ROL", true},
      {"*.ROL", "SONG.RO", false},
      {"*.ROL", "SONG", false},
      {"*.rol", "SONG.ROL", true},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "A.B", false},
      {"S?NG.ROL", "SONG.ROL", true},
      {"SONG?.ROL", "SONG.ROL", true},
      {"S?NG.ROL", "SNG.ROL", false},
      {"*.R*", "A.ROL", true},
      {"A*B.ROL", "AXYZ.ROL", true},
      {"SONG.ROL", "SONG.ROL", true},
      {"SONG.ROL", "SONGS.ROL", false},
      {" ", "SONG", false},
      {"????????.???", "ABCDEFGH.XYZ", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(DosPattern(c.pattern).matches(c.name), c.matches) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace melvane
