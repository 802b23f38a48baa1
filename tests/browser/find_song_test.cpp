// SPDX-License-Identifier: MIT
// The find rule: from the song the search starts at, round past the last to the first, the
// first name that holds the text, letters compared in capitals.
#include "browser/find_song.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace melvane {
namespace {

using Names = std::vector<std::string_view>;
// The expected value where no song may be found; an empty optional keeps it apart from index 0,
// which is a real answer.
constexpr std::optional<std::size_t> Bell = std::nullopt;

// The songs by those names, in that order; where they stand plays no part in a find.
std::vector<PlacedSong> songsNamed(const Names& names) {
  std::vector<PlacedSong> songs;
  for (const std::string_view name : names) songs.push_back({name, {}});
  return songs;
}

// Both case tables refer to these names by index from 0, so inserting or reordering one shifts the
// expected numbers. Several share letters on purpose: "MB" is in 3, 4 and 5, so only the starting
// point decides which is found.
const Names Dances = {"WALTZ", "TANGO", "POLKA", "SAMBA", "RUMBA", "MAMBO", "A{B}", "GIGUE~1"};

// The origin is itself a candidate here, unlike the cursor's song in NextCase.
struct FindCase {
  const char* name;
  Names names;
  std::size_t origin;
  std::string_view text;
  std::optional<std::size_t> expected;
};

// "TZ" from 5 passes MAMBO, A{B} and GIGUE~1, then wraps to WALTZ at 0. "[B]" must miss "A{B}": [
// and { differ by the same bit as a capital and its small letter, so folding by that bit alone
// would match them. "A " misses although several names end in A, since the blank is not trimmed.
// The empty text is held by any name, hence the origin, but with no songs there is still nothing
// to return.
const FindCase FindCases[] = {
    {"the origin itself when it holds the text", Dances, 1, "A", 1},
    {"the first after the origin", Dances, 2, "MB", 3},
    {"in the middle of a name", Dances, 0, "OLK", 2},
    {"at the end of a name", Dances, 0, "LTZ", 0},
    {"the whole name", Dances, 0, "RUMBA", 4},
    {"round past the last to the first", Dances, 5, "TZ", 0},
    {"round past the last, before the origin", Dances, 4, "TANGO", 1},
    {"small letters as capitals", Dances, 0, "samb", 3},
    {"letters in both cases", Dances, 0, "mAmB", 5},
    {"punctuation as it is", Dances, 0, "{b}", 6},
    {"a tilde alias", Dances, 0, "E~1", 7},
    {"only letters change: [ is not {", Dances, 0, "[B]", Bell},
    {"no name holds it", Dances, 3, "FOXTROT", Bell},
    {"longer than every name", Dances, 0, "WALTZES", Bell},
    {"a blank is a character like any other", Dances, 0, "A ", Bell},
    {"the empty text stays at the origin", Dances, 5, "", 5},
    {"one song that holds it", {"JIG"}, 0, "i", 0},
    {"one song that does not", {"JIG"}, 0, "REEL", Bell},
    {"no songs at all", {}, 0, "", Bell},
    {"the same name twice: the first from the origin", {"REEL", "JIG", "REEL"}, 1, "REEL", 2},
};

TEST(FindSong, GoesToTheFirstNameFromTheOriginThatHoldsTheText) {
  for (const FindCase& c : FindCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findSong(songsNamed(c.names), c.origin, c.text), c.expected);
  }
}

// The search starts after current, and current itself is never an answer, even when it alone holds
// the text.
struct NextCase {
  const char* name;
  Names names;
  std::size_t current;
  std::string_view text;
  std::optional<std::size_t> expected;
};

// "A" from 1 gives 2 although TANGO at 1 holds it too, and "POLKA" from 2 goes all the way round
// to nothing.
const NextCase NextCases[] = {
    {"the next one after the cursor", Dances, 3, "MB", 4},
    {"never the cursor's own song first", Dances, 1, "A", 2},
    {"round past the end", Dances, 5, "LTZ", 0},
    {"round past the end to one before the cursor", Dances, 4, "SAMBA", 3},
    {"in capitals", Dances, 0, "go", 1},
    {"only the cursor's own song holds it", Dances, 2, "POLKA", Bell},
    {"no song holds it", Dances, 0, "FOXTROT", Bell},
    {"a single song", {"JIG"}, 0, "JIG", Bell},
    {"no songs at all", {}, 0, "JIG", Bell},
};

TEST(FindSong, NextGoesRoundPastTheEndAndNeverStaysPut) {
  for (const NextCase& c : NextCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findNextSong(songsNamed(c.names), c.current, c.text), c.expected);
  }
}

// A thousand songs: the search goes once round and no further, from any origin.
TEST(FindSong, SearchesEverySongOnceFromAnyOrigin) {
  // The string views passed to songsNamed point into these strings, so the two names are replaced
  // before the views are made and the vector is left alone afterwards.
  std::vector<std::string> names(1000, "SONG");
  names[0] = "FIRST";
  names[999] = "LAST";
  const std::vector<PlacedSong> songs = songsNamed(Names(names.begin(), names.end()));
  // Both ends, the one after the first, and the middle. From 1, "FIRST" at 0 is the last song
  // looked at, so a round one step short would miss it; from 0 the same goes for "LAST".
  for (const std::size_t origin :
       {std::size_t{0}, std::size_t{1}, std::size_t{500}, std::size_t{999}}) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(findSong(songs, origin, "FIRST"), 0U);
    EXPECT_EQ(findSong(songs, origin, "LAST"), 999U);
    EXPECT_EQ(findSong(songs, origin, "NONE"), Bell);
  }
  EXPECT_EQ(findNextSong(songs, 999, "FIRST"), 0U);
  // Only the cursor's own song holds the text, so the full round has to end without it.
  EXPECT_EQ(findNextSong(songs, 0, "FIRST"), Bell);
}

}  // namespace
}  // namespace melvane
