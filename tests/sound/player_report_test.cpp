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

TEST(PlayerReports, AnythingElseTellsNoLength) {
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
      {"the first length counts: nothing after it is read",
       {"length 1000\nlength 2000\n"},
       milliseconds(1000)},
  };
  for (const ChannelCase& c : cases) {
    EXPECT_EQ(lengthOf(c.reads), c.length) << c.name;
  }
}

// A record whose number is sound but whose line is too long (leading zeros, which the number's
// reading allows): the length bound alone refuses it, to the byte.
TEST(PlayerReports, ALineLongerThanARecordIsNoneWhateverItHolds) {
  const auto padded = [](std::size_t size) {
    std::string record = "length 7000";
    record.insert(std::string::size_type{7}, size - record.size(), '0');
    return record + "\n";
  };
  constexpr std::size_t Longest = PlayerReports::LongestRecord;
  EXPECT_EQ(lengthOf({padded(Longest)}), milliseconds(7000)) << "as long as a record may be";
  EXPECT_EQ(lengthOf({padded(Longest + 1)}), std::nullopt) << "a byte too long";
  const std::string longer = padded(Longest + 1);
  EXPECT_EQ(lengthOf({longer.substr(0, 20), longer.substr(20)}), std::nullopt) << "in pieces";
  EXPECT_EQ(lengthOf({padded(Longest + 1), padded(Longest)}), milliseconds(7000))
      << "the next line is read afresh";
}

// The channel is read for its records and no further: once the length has come, or as many bytes
// as a player tells, nothing more is wanted and nothing more is taken.
TEST(PlayerReports, NoMoreIsTakenThanAPlayerTells) {
  PlayerReports flooded;
  const std::string line = "junk!\n";
  std::size_t given = 0;
  while (given + line.size() <= PlayerReports::ChannelLimit) {
    EXPECT_EQ(flooded.wanted(), PlayerReports::ChannelLimit - given);
    flooded.take(line);
    given += line.size();
  }
  flooded.take(std::string(line.size(), 'x'));  // past the limit in the middle of a line
  EXPECT_EQ(flooded.wanted(), 0U);
  EXPECT_TRUE(flooded.complete());
  flooded.take("\nlength 7000\n");
  EXPECT_EQ(flooded.length(), std::nullopt) << "taken past the limit";

  PlayerReports told;
  told.take("length 7");
  EXPECT_FALSE(told.complete()) << "not yet whole";
  told.take("000\nlength 9000\n");
  EXPECT_TRUE(told.complete());
  EXPECT_EQ(told.wanted(), 0U);
  EXPECT_EQ(told.length(), milliseconds(7000));
}

// The read that reaches the limit still gives every record that is whole within it: a length
// that ends at the limit's last byte, or anywhere before it with more bytes after, is told; one
// whose end lies past the limit is not.
TEST(PlayerReports, ARecordWholeInTheReadThatReachesTheLimitIsTaken) {
  // The channel is read 512 bytes at a time; the last read up to the limit begins here.
  constexpr std::size_t LastRead = PlayerReports::ChannelLimit - 512;
  const std::string record = "length 4321\n";
  const struct {
    const char* name;
    std::size_t recordEnd;  // the byte after the record's end of line
    bool told;
  } cases[] = {
      {"in the middle of the last read, more after it", 3603, true},
      {"at the first byte of the last read", LastRead + record.size(), true},
      {"at the limit's last byte", PlayerReports::ChannelLimit, true},
      {"a byte past the limit", PlayerReports::ChannelLimit + 1, false},
  };
  for (const auto& c : cases) {
    // Lines of junk up to the record's start, the record, and junk up to and past the limit.
    std::string channel;
    const std::size_t start = c.recordEnd - record.size();
    while (channel.size() + 20 <= start) channel += "junk-line\n";
    channel += std::string(start - channel.size() - 1, 'x') + "\n";
    channel += record;
    channel += std::string(PlayerReports::ChannelLimit + 100 - channel.size(), 'y');
    PlayerReports reports;
    for (std::size_t at = 0; at < channel.size() && !reports.complete(); at += 512) {
      reports.take(
          std::string_view(channel).substr(at, std::min<std::size_t>(512, reports.wanted())));
    }
    EXPECT_EQ(reports.length(), c.told ? std::optional(milliseconds(4321)) : std::nullopt)
        << c.name;
    EXPECT_TRUE(reports.complete()) << c.name;
  }
}

MissingInstruments missingOf(const std::vector<std::string>& reads) {
  PlayerReports reports;
  for (const std::string& bytes : reads) reports.take(bytes);
  return reports.missing();
}

TEST(PlayerReports, TheInstrumentsTheBankLacksAsThePlayerWritesThem) {
  const std::vector<std::string> names = {"PIANO1", "snare", std::string("\x01\xFFZ\n", 4)};
  EXPECT_EQ(missingRecords({"PIANO1"}), "missing 5049414E4F31\n");
  EXPECT_EQ(missingOf({missingRecords(names)}), (MissingInstruments{names, 0}))
      << "any byte of a name comes through";
  EXPECT_EQ(missingOf({missingRecords({}), lengthRecord(milliseconds(5))}), MissingInstruments{});

  std::vector<std::string> many(100);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i] = std::string(i % 8 + 1, static_cast<char>('A' + i % 26));
  }
  const MissingInstruments told = missingOf({missingRecords(many)});
  ASSERT_EQ(told.names.size(), MostMissingNamed);
  EXPECT_EQ(told.names.back(), many[MostMissingNamed - 1]);
  EXPECT_EQ(told.more, 100 - MostMissingNamed);

  // Told before the length, a byte at a time.
  const std::string both = missingRecords({"SNARE"}) + lengthRecord(milliseconds(7000));
  PlayerReports reports;
  for (const char byte : both) reports.take(std::string(1, byte));
  EXPECT_EQ(reports.length(), milliseconds(7000));
  EXPECT_EQ(reports.missing(), (MissingInstruments{{"SNARE"}, 0}));
}

TEST(PlayerReports, ABadMissingRecordNamesNothing) {
  const struct {
    const char* what;
    std::string record;
  } cases[] = {
      {"no name", "missing \n"},
      {"an odd digit", "missing 504\n"},
      {"not hex", "missing 50ZZ\n"},
      {"small hex digits", "missing 5a\n"},
      {"a name longer than 8 bytes", "missing 414141414141414141\n"},
      {"a count that is no number", "missing+ x\n"},
      {"a count with a sign", "missing+ -3\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(missingOf({c.record}), MissingInstruments{}) << c.what;
  }
  EXPECT_EQ(missingOf({"missing 5A\n"}), (MissingInstruments{{"Z"}, 0}));
  EXPECT_EQ(missingOf({"missing+ 3\n"}), (MissingInstruments{{}, 3}));
}

// A measuring player's records: each song's length in its turn, none for a song whose length
// cannot be known, and nothing that is out of turn or no such record.
using Lengths = std::vector<std::optional<milliseconds>>;

Lengths measuredOf(std::size_t songs, const std::vector<std::string>& reads) {
  MeasureReports reports(songs);
  for (const std::string& bytes : reads) reports.take(bytes);
  return reports.lengths();
}

TEST(MeasureReports, EachSongInItsTurn) {
  EXPECT_EQ(measuredRecord(4, milliseconds(51234)), "measured 4 51234\n");
  EXPECT_EQ(measuredRecord(0, std::nullopt), "unmeasured 0\n");
  const std::string all = measuredRecord(0, milliseconds(1500)) + measuredRecord(1, std::nullopt) +
                          measuredRecord(2, milliseconds(0));
  const Lengths lengths{milliseconds(1500), std::nullopt, milliseconds(0)};
  EXPECT_EQ(measuredOf(3, {all}), lengths);
  std::vector<std::string> bytes;
  for (const char byte : all) bytes.emplace_back(1, byte);
  EXPECT_EQ(measuredOf(3, bytes), lengths) << "a byte at a time";
}

TEST(MeasureReports, WhatIsOutOfTurnOrNoRecordTellsNothing) {
  const struct {
    const char* name;
    std::vector<std::string> reads;
    Lengths lengths;
  } cases[] = {
      {"out of turn", {"measured 1 5000\n"}, {}},
      {"the same song twice", {"measured 0 5000\nmeasured 0 6000\n"}, {milliseconds(5000)}},
      {"no end of line", {"measured 0 5000"}, {}},
      {"no length", {"measured 0\n"}, {}},
      {"a length where none is", {"unmeasured 0 5000\n"}, {}},
      {"a sign", {"measured 0 -5000\n", "measured -0 5000\n"}, {}},
      {"over a hundred hours", {"measured 0 360000001\n"}, {}},
      {"another word", {"length 5000\nmeasured  0 5000\n"}, {}},
      {"too long a line", {"measured 0 " + std::string(60, '1') + "\n"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(measuredOf(2, c.reads), c.lengths) << c.name;
  }
}

TEST(MeasureReports, NoMoreIsTakenThanThePlayerTellsOfItsSongs) {
  MeasureReports reports(2);
  EXPECT_EQ(reports.wanted(), 2 * (MeasureReports::LongestRecord + 1));
  reports.take("measured 0 1000\nmeasured 1 2000\n");
  EXPECT_TRUE(reports.complete()) << "every song told";
  reports.take("measured 2 3000\n");
  EXPECT_EQ(reports.lengths().size(), 2U);

  MeasureReports flooded(2);
  flooded.take(std::string(1000, 'y'));
  EXPECT_TRUE(flooded.complete()) << "as many bytes as the songs' records at their longest";
  EXPECT_TRUE(flooded.lengths().empty());
  EXPECT_TRUE(MeasureReports(0).complete());
}

// The last song's record is taken also when the read that brings it reaches the limit: the
// bytes before it were not records, but the record itself is whole within the bounds.
TEST(MeasureReports, TheRecordThatReachesTheLimitIsTaken) {
  const std::size_t limit = 2 * (MeasureReports::LongestRecord + 1);
  const std::string last = "measured 0 1000\n";
  MeasureReports reports(2);
  reports.take(std::string(limit - last.size() - 1, 'z') + "\n" + last + "more");
  EXPECT_EQ(reports.lengths(), Lengths{milliseconds(1000)});
  EXPECT_TRUE(reports.complete());
}

}  // namespace
}  // namespace melvane
