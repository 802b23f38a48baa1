// SPDX-License-Identifier: MIT
#include "preview/status_words.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace melvane {
namespace {

// Checks the wording of the preview's rows 24 and 25 by comparing whole strings, so spacing and
// punctuation count as much as the words. Most tests walk a table of inputs and expected lines,
// then push the text past the row's width to see what gives way. On row 24 the song's name is
// shortened and the rest of the line stays; on row 25 whole instrument names drop out and are
// counted instead. The functions are called with plain values, so no player, clock or terminal is
// involved.
struct LineCase {
  PlayStatus status;
  const char* line;
  bool bell;
};

TEST(PlayStatus, RowTwentyFourTexts) {
  // A finished song blanks the row without a bell; the four refusals ring it. The Playing text
  // here carries no time, which playingLine adds.
  const LineCase cases[] = {
      {PlayStatus::Playing, "Playing WALTZ  (p stops)", false},
      {PlayStatus::Finished, "", false},
      {PlayStatus::NotPlayable, "Cannot play WALTZ: not a playable ROL song", true},
      {PlayStatus::NoBank, "Cannot play WALTZ: no instrument bank (STANDARD.BNK)", true},
      {PlayStatus::NoDevice, "Cannot play WALTZ: no sound device", true},
      {PlayStatus::NoSound, "Cannot play WALTZ: built without sound", true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(statusLine(c.status, "WALTZ"), c.line);
    EXPECT_EQ(ringsBell(c.status), c.bell);
  }
}

TEST(PlayStatus, ALongNameIsCutAndTheReasonKept) {
  // A hundred letters overfill the row, so the line must come out at exactly StatusWidth. The N
  // expected just before the fixed ending shows that the cut falls on the name, with no mark put
  // in its place.
  const std::string name(100, 'N');
  for (const PlayStatus status : {PlayStatus::Playing, PlayStatus::NoBank}) {
    const std::string line = statusLine(status, name);
    EXPECT_EQ(line.size(), StatusWidth);
    EXPECT_TRUE(line.ends_with(
        status == PlayStatus::Playing ? "N  (p stops)" : "N: no instrument bank (STANDARD.BNK)"));
  }
}

TEST(PlayStatus, ThePlayingSongsTime) {
  using std::chrono::seconds;
  struct Case {
    seconds played;
    std::optional<seconds> length;
    const char* line;
  };
  // Minutes are not carried into hours here: 6000 seconds read 100:00, where taggedLengthLine
  // would go over to H:MM:SS. With no length known, the slash goes too.
  const Case cases[] = {
      {seconds(0), std::nullopt, "Playing WALTZ  0:00  (p stops)"},
      {seconds(7), seconds(85), "Playing WALTZ  0:07 / 1:25  (p stops)"},
      {seconds(59), seconds(60), "Playing WALTZ  0:59 / 1:00  (p stops)"},
      {seconds(600), seconds(6000), "Playing WALTZ  10:00 / 100:00  (p stops)"},
      {seconds(61), std::nullopt, "Playing WALTZ  1:01  (p stops)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(playingLine("WALTZ", c.played, c.length), c.line);
  }
  const std::string line = playingLine(std::string(100, 'N'), seconds(3), seconds(200));
  EXPECT_EQ(line.size(), StatusWidth);
  EXPECT_TRUE(line.ends_with("N  0:03 / 3:20  (p stops)")) << line;
}

TEST(PlayStatus, ASongsPlaceInARunOfTheTaggedSongs) {
  using std::chrono::seconds;
  // The place goes inside the parentheses ahead of "p stops", and a run of a single song still
  // shows its "1 of 1".
  EXPECT_EQ(playingLine("WALTZ", seconds(7), seconds(85), RunPlace{2, 5}),
            "Playing WALTZ  0:07 / 1:25  (2 of 5, p stops)");
  EXPECT_EQ(playingLine("WALTZ", seconds(0), std::nullopt, RunPlace{1, 1}),
            "Playing WALTZ  0:00  (1 of 1, p stops)");
  // Time, length and a wide place together are still kept whole; only the name pays for them.
  const std::string line =
      playingLine(std::string(100, 'N'), seconds(3), seconds(200), RunPlace{999, 1000});
  EXPECT_EQ(line.size(), StatusWidth);
  EXPECT_TRUE(line.ends_with("N  0:03 / 3:20  (999 of 1000, p stops)")) << line;
}

TEST(PlayStatus, RowTwentyFiveNamesWhatTheBankLacks) {
  std::vector<std::string> many(20);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].assign("PIANO").append(std::to_string(i));
  // The number in each MissingInstruments counts instruments beyond those named. In the last case
  // six names take 17 + 6 x 8 - 2 = 63 columns and ", and 19 more" brings that to 76; a seventh
  // would need 84. The 19 is the 14 names dropped plus the 5 never named. The control-byte
  // literals are split after \x01 because a hex escape would swallow the B that follows.
  const struct {
    const char* what;
    MissingInstruments missing;
    std::string line;
  } cases[] = {
      {"nothing lacking", {}, ""},
      {"one", {{"PIANO1"}, 0}, "Not in the bank: PIANO1"},
      {"two, as the song writes them", {{"PIANO1", "snare"}, 0}, "Not in the bank: PIANO1, snare"},
      {"more than were named", {{"PIANO1"}, 3}, "Not in the bank: PIANO1, and 3 more"},
      // The screen shows each byte as its glyph, as it shows a song's name.
      {"control bytes kept as they are",
       {{std::string("A\x01"
                     "B\x1B[2J"),
         std::string("\x7F\xFF")},
        0},
       std::string("Not in the bank: A\x01"
                   "B\x1B[2J, \x7F\xFF")},
      {"too many for the row",
       {many, 5},
       "Not in the bank: PIANO0, PIANO1, PIANO2, PIANO3, PIANO4, PIANO5, and 19 more"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lackingLine(c.missing), c.line) << c.what;
    EXPECT_LE(lackingLine(c.missing).size(), LackingWidth) << c.what;
  }
}

// The row's 80 columns are all the line's: a name that ends in the last column is shown whole,
// and "and N more" may end there too; one byte more and the name gives way.
TEST(PlayStatus, RowTwentyFiveFilledToItsLastColumn) {
  const std::vector<std::string> eight(5, "PIANO123");  // "Not in the bank: " + 5 x 10 - 2 = 65
  // Appends to a copy, so every case starts from the same 65 columns.
  const auto with = [&](std::vector<std::string> last, std::size_t more) {
    std::vector<std::string> names = eight;
    names.insert(names.end(), last.begin(), last.end());
    return MissingInstruments{names, more};
  };
  const std::string five = "Not in the bank: PIANO123, PIANO123, PIANO123, PIANO123, PIANO123";
  // With WXYZ the full list needs 81 columns. Dropping that name alone leaves 75 + 12 for ", and 1
  // more", still too wide, so PIANO123 goes as well and the count becomes 2. With Z the line is 65
  // + 3 + 12 = 80; ZZ makes it 81, so ZZ joins the count, which rises from 3 to 4.
  const struct {
    const char* what;
    MissingInstruments missing;
    std::string line;
  } cases[] = {
      {"the last name ends in column 80", with({"PIANO123", "XYZ"}, 0), five + ", PIANO123, XYZ"},
      {"one byte more: it gives way", with({"PIANO123", "WXYZ"}, 0), five + ", and 2 more"},
      {"\"and N more\" ends in column 80", with({"Z", "PIANO1", "SNARE"}, 1),
       five + ", Z, and 3 more"},
      {"one byte more: the name before gives way too", with({"ZZ", "PIANO1", "SNARE"}, 1),
       five + ", and 4 more"},
  };
  for (const auto& c : cases) {
    const std::string line = lackingLine(c.missing);
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_LE(line.size(), LackingWidth) << c.what;
  }
  // The limit checked in the loop would also pass a shorter line; these two must fill the row
  // exactly. They pick cases by index, so the table's order matters.
  EXPECT_EQ(lackingLine(cases[0].missing).size(), LackingWidth);
  EXPECT_EQ(lackingLine(cases[2].missing).size(), LackingWidth);
}

// "t"'s answer: the sum of the lengths in whole seconds, H:MM:SS from an hour on.
TEST(PlayStatus, RowTwentyFourTellsTheTaggedSongsLength) {
  using std::chrono::milliseconds;
  // The total is cut to whole seconds, not rounded: 61'999 ms reads 1:01, and 3'599'999 ms stays
  // at 59:59. Songs in unknown are already part of tagged, so 2 tagged with 2 unknown still says
  // "2 songs tagged". 36'125 seconds are 10 hours and 125 seconds, hence 10:02:05 with minutes and
  // seconds padded.
  const struct {
    std::size_t tagged;
    milliseconds total;
    std::size_t unknown;
    const char* line;
  } cases[] = {
      {0, milliseconds(0), 0, "No song tagged"},
      {1, milliseconds(61'999), 0, "1 song tagged, 1:01 in all"},
      {5, milliseconds(221'000), 0, "5 songs tagged, 3:41 in all"},
      {5, milliseconds(221'000), 2, "5 songs tagged, 3:41 in all, 2 cannot be played"},
      {2, milliseconds(0), 2, "2 songs tagged, 0:00 in all, 2 cannot be played"},
      {3, milliseconds(3'599'999), 0, "3 songs tagged, 59:59 in all"},
      {3, milliseconds(3'600'000), 0, "3 songs tagged, 1:00:00 in all"},
      {1150, milliseconds(36'125'000), 575,
       "1150 songs tagged, 10:02:05 in all, 575 cannot be played"},
      {4, milliseconds(360'000'000), 0, "4 songs tagged, 100:00:00 in all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taggedLengthLine(c.tagged, c.total, c.unknown), c.line);
  }
  EXPECT_EQ(measuringLine(0, 40), "Measuring 0 of 40 songs");
  EXPECT_EQ(measuringLine(1000, 1150), "Measuring 1000 of 1150 songs");
}

}  // namespace
}  // namespace melvane
