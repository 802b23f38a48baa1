// SPDX-License-Identifier: MIT
#include "sound/bank_lookup.h"

#include <algorithm>
#include <cstdint>

#include "sound/played_instruments.h"

namespace melvane {

namespace {

// The offsets count from the bank's first byte. The entry count is read as two bytes, the name
// list's and the data's offsets as four, all with the lowest byte first.
constexpr std::size_t EntriesUsedAt = 8;
constexpr std::size_t NameListAt = 12;
constexpr std::size_t DataAt = 16;
constexpr std::size_t EntrySize = 12;
constexpr std::size_t NameSize = 9;
constexpr std::size_t RecordSize = 30;  // AdPlug's size of an instrument's data record

// The bank's bytes, zeros past its end.
struct Bytes {
  std::string_view bank;
  // The cast to unsigned keeps a byte above 127 from turning negative and spilling ones into the
  // higher bits when little() joins the bytes.
  std::uint8_t at(std::size_t offset) const noexcept {
    return offset < bank.size() ? static_cast<std::uint8_t>(bank[offset]) : 0;
  }
  std::uint32_t little(std::size_t offset, int count) const noexcept {
    std::uint32_t value = 0;
    // Goes from the last byte down, so that the first ends lowest: the bytes 0x34, 0x12 give
    // 0x1234. A count above 4 would push the highest bytes out of the value.
    for (int i = count - 1; i >= 0; --i) {
      value = value << 8 | at(offset + static_cast<std::size_t>(i));
    }
    return value;
  }
};

struct BankEntry {
  std::string name;
  std::uint16_t record = 0;
};

constexpr std::uint8_t lowered(std::uint8_t c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

// As strcasecmp, which AdPlug compares names with.
bool before(std::string_view a, std::string_view b) noexcept {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return lowered(static_cast<std::uint8_t>(x)) < lowered(static_cast<std::uint8_t>(y));
  });
}

// Entries and names in AdPlug's order, either way round.
struct Order {
  // std::equal_range needs both: this one finds where the run of equal names begins, the other
  // where it ends.
  bool operator()(const BankEntry& entry, const std::string& name) const noexcept;
  bool operator()(const std::string& name, const BankEntry& entry) const noexcept;
};

bool sameName(std::string_view a, std::string_view b) noexcept {
  return !before(a, b) && !before(b, a);
}

// The name list as AdPlug reads it; a name is its bytes up to the first zero.
std::vector<BankEntry> nameList(const Bytes& bytes) {
  // Two bytes hold the count to 65,535, which bounds the vector even for a damaged bank. Entries
  // past the bank's end stay in the list, with record 0 and an empty name.
  const std::uint32_t count = bytes.little(EntriesUsedAt, 2);
  const std::size_t at = bytes.little(NameListAt, 4);
  std::vector<BankEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = at + i * EntrySize;
    entries[i].record = static_cast<std::uint16_t>(bytes.little(entry, 2));
    // The 3 passes over the two-byte record index and the flag. A name that fills all nine bytes
    // needs no zero after it.
    for (std::size_t c = 0; c < NameSize && bytes.at(entry + 3 + c) != 0; ++c) {
      entries[i].name += static_cast<char>(bytes.at(entry + 3 + c));
    }
  }
  return entries;
}

bool Order::operator()(const BankEntry& entry, const std::string& name) const noexcept {
  return before(entry.name, name);
}
bool Order::operator()(const std::string& name, const BankEntry& entry) const noexcept {
  return before(name, entry.name);
}

}  // namespace

std::vector<std::string> instrumentsNotInBank(std::span<const std::string> used,
                                              std::string_view bank) {
  const Bytes bytes{bank};
  const std::vector<BankEntry> entries = nameList(bytes);
  const std::size_t data = bytes.little(DataAt, 4);
  std::vector<std::string> lacking;
  for (const std::string& name : used) {
    // The same search as AdPlug's, so that an unsorted list misses what it misses there.
    const auto [first, last] = std::equal_range(entries.begin(), entries.end(), name, Order{});
    // Of several entries with the name, the first one's record counts. The whole record must fit:
    // with data at 1000, record 2 needs a bank of at least 1000 + 3 * 30 = 1090 bytes.
    const bool there =
        first != last && data + (std::size_t{first->record} + 1) * RecordSize <= bank.size();
    // Names differing only in case count as one, and the spelling met first is the one given.
    const bool told = std::any_of(lacking.begin(), lacking.end(),
                                  [&](const std::string& other) { return sameName(other, name); });
    if (!there && !told) lacking.push_back(name);
  }
  return lacking;
}

std::vector<std::string> instrumentsSoundingWrong(std::span<const std::string> used,
                                                  std::string_view song, std::string_view bank) {
  const std::vector<std::string> played = instrumentsPlayed(song);
  std::vector<std::string> wrong = instrumentsNotInBank(used, bank);
  std::erase_if(wrong, [&](const std::string& name) {
    return std::none_of(played.begin(), played.end(),
                        [&](const std::string& other) { return sameName(other, name); });
  });
  return wrong;
}

bool isUsableBank(std::string_view head, std::uint64_t size) noexcept {
  // A short head must be refused before its fields are read: they would read as zeros, and an
  // empty list would pass the test below.
  if (size < BankHeaderSize || size > LargestBank || head.size() < BankHeaderSize) return false;
  const Bytes bytes{head};
  // Summed in 64 bits, since a large offset plus the list could wrap round in 32 and look small.
  // With the list at 28 and 100 entries it ends at 1228, so a file of 1227 bytes is refused.
  const std::uint64_t listEnd = std::uint64_t{bytes.little(NameListAt, 4)} +
                                std::uint64_t{bytes.little(EntriesUsedAt, 2)} * EntrySize;
  return listEnd <= size;
}

}  // namespace melvane
