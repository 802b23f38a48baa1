// SPDX-License-Identifier: MIT
// The player's records as the program reads them off the channel: whole, in pieces as the reads
// give them, and whatever else the channel might hold, which tells no length.
#include "sound/player_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace melvane {
namespace {

using std::chrono::milliseconds;

// Each string stands for one read from the channel, so a case can split a record wherever it
// likes. The reports start fresh on every call.
std::optional<milliseconds> lengthOf(const std::vector<std::string>& reads) {
  PlayerReports reports;
  for (const std::string& bytes : reads) reports.take(bytes);
  return reports.length();
}

TEST(PlayerReports, TheLengthAsThePlayerWritesIt) {
  // Zero is a length like any other and must not be confused with no length told.
  for (const milliseconds length : {milliseconds(0), milliseconds(30125), milliseconds(3600000)}) {
    EXPECT_EQ(lengthOf({lengthRecord(length)}), length);
  }
  EXPECT_EQ(lengthRecord(milliseconds(51234)), "length 51234\n");
}

TEST(PlayerReports, ARecordInPiecesWaitsForItsEnd) {
  const std::string record = lengthRecord(milliseconds(30125));
  PlayerReports reports;
  // Everything but the closing newline goes in byte by byte. The number is complete before that,
  // but without the newline more digits could follow.
  for (const char byte : record.substr(0, record.size() - 1)) {
    reports.take(std::string(1, byte));
    EXPECT_EQ(reports.length(), std::nullopt) << "not yet whole";
  }
  reports.take("\n");
  EXPECT_EQ(reports.length(), milliseconds(30125));
  // Joined, the reads are a whole record of 123 and a record of 456 without its newline, so 123
  // stands. The empty read changes nothing.
  EXPECT_EQ(lengthOf({"len", "gth 12", "", "3\nlength 4", "56"}), milliseconds(123))
      << "the second record is not whole";
}

struct ChannelCase {
  const char* name;
  std::vector<std::string> reads;
  std::optional<milliseconds> length;
};

// A hundred hours are 360000000 milliseconds, so the case of 360000001 is one past the limit. Bad
// lines are dropped one at a time: a good record before or after them still counts.
TEST(PlayerReports, AnythingElseTellsNoLength) {
  // The word, a blank, a hundred digits and the newline make 108 bytes.
  const std::string overlong = "length " + std::string(100, '1') + "\n";
  const ChannelCase cases[] = {
      {"nothing", {}, std::nullopt},
      {"no end of line", {"length 5000"}, std::nullopt},
      {"another word", {"lengths 5000\n"}, std::nullopt},
      {"no number", {"length \n"}, std::nullopt},
      {"a sign", {"length -5000\n", "length +5000\n"}, std::nullopt},
      {"more after the number", {"length 5000 ms\n", "length 5000\r\n"}, std::nullopt},
      {"a number no song is long", {"length 99999999999999999999\n"}, std::nullopt},
      {"over a hundred hours", {"length 360000001\n"}, std::nullopt},
      {"a line too long to be a record", {overlong}, std::nullopt},
      {"too long in pieces", {"length ", std::string(50, '2'), "\n"}, std::nullopt},
      {"a good record after bad ones",
       {"garbage\n", overlong, std::string("\xff\0\n", 3), "length 7000\n"},
       milliseconds(7000)},
      {"the latest record counts", {"length 1000\nlength 2000\n"}, milliseconds(2000)},
      {"a bad record does not undo a good one", {"length 1000\nlength x\n"}, milliseconds(1000)},
  };
  for (const ChannelCase& c : cases) {
    EXPECT_EQ(lengthOf(c.reads), c.length) << c.name;
  }
}

}  // namespace
}  // namespace melvane
