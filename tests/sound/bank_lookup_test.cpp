// SPDX-License-Identifier: MIT
// Which of a song's instruments its bank lacks, as AdPlug's ROL player looks them up: a search
// by halving the name list, letters in either case; and what a damaged bank gives, which is
// never a crash and never an instrument named that plays.
#include "sound/bank_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rol_encoding.h"

namespace melvane {
namespace {

using Names = std::vector<std::string>;

std::string bankOf(const Names& names) {
  std::vector<rol::Instrument> instruments;
  for (const std::string& name : names)
    instruments.push_back({.name = name, .modulator = {}, .carrier = {}});
  return rol::encodeBank(instruments);
}

constexpr std::size_t NameList = 28;
constexpr std::size_t Entry = 12;

// The bank with the name of entry `entry` of its list replaced by 9 bytes.
std::string withName(std::string bank, std::size_t entry, const std::string& nineBytes) {
  bank.replace(NameList + entry * Entry + 3, 9, nineBytes);
  return bank;
}

TEST(BankLookup, TheInstrumentsTheBankLacksInTheSongsOrder) {
  const std::string bank = bankOf({"SINE", "PIANO1", "BASS"});
  const struct {
    const char* what;
    Names used;
    Names lacking;
  } cases[] = {
      {"all there", {"SINE", "PIANO1", "BASS"}, {}},
      {"letters in either case", {"sine", "Piano1"}, {}},
      {"in the song's order, as it writes them",
       {"SNARE", "SINE", "Tom", "BASS"},
       {"SNARE", "Tom"}},
      {"each once, in either case", {"SNARE", "snare", "SNARE"}, {"SNARE"}},
      {"a longer name is another", {"PIANO12"}, {"PIANO12"}},
      {"none used", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instrumentsNotInBank(c.used, bank), c.lacking) << c.what;
  }
}

TEST(BankLookup, ADamagedBankIsReadAsAdPlugReadsIt) {
  const std::string good = bankOf({"BASS", "PIANO1", "SINE"});
  // Entries in use counted at byte 8.
  std::string empty = good;
  empty[8] = 0;
  std::string countPastTheEnd = good;
  countPastTheEnd[8] = static_cast<char>(0xFF);
  countPastTheEnd[9] = static_cast<char>(0xFF);
  // The list sorted no more: the search by halving misses what lies on the wrong side.
  std::string unsorted = good;
  unsorted.replace(NameList, Entry, good.substr(NameList + 2 * Entry, Entry));
  unsorted.replace(NameList + 2 * Entry, Entry, good.substr(NameList, Entry));
  const struct {
    const char* what;
    std::string bank;
    Names used;
    Names lacking;
  } cases[] = {
      {"an empty name list", empty, {"SINE", "BASS"}, {"SINE", "BASS"}},
      {"no bank at all", "", {"SINE"}, {"SINE"}},
      {"a list said longer than the file: the rest reads as nothing",
       countPastTheEnd,
       {"SINE", "BASS"},
       {"SINE", "BASS"}},
      {"unsorted", unsorted, {"SINE", "PIANO1", "BASS"}, {"SINE", "BASS"}},
      {"a record past the bank's end", good.substr(0, good.size() - 1), {"SINE", "BASS"}, {"SINE"}},
      {"a name of 9 bytes without an end is no name of 8",
       withName(good, 1, "PIANO1XYZ"),
       {"PIANO1", "PIANO1XY"},
       {"PIANO1", "PIANO1XY"}},
      {"bytes beyond ASCII compared as they are",
       withName(bankOf({"BASS", "PIANO1", "SINE"}), 1, std::string("PI\xC4NO\0\0\0\0", 9)),
       {"PI\xC4NO", "PI\xE4NO"},
       {"PI\xE4NO"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instrumentsNotInBank(c.used, c.bank), c.lacking) << c.what;
  }
}

TEST(BankLookup, ASongOfAHundredInstruments) {
  Names used;
  for (int i = 0; i < 100; ++i) used.push_back(std::string("INS").append(std::to_string(i)));
  used.emplace_back("SINE");
  const Names lacking = instrumentsNotInBank(used, bankOf({"SINE"}));
  ASSERT_EQ(lacking.size(), 100U);
  EXPECT_EQ(lacking.front(), "INS0");
  EXPECT_EQ(lacking.back(), "INS99");
}

}  // namespace
}  // namespace melvane
