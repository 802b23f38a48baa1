// SPDX-License-Identifier: MIT
#include "sound/player_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace melvane {

namespace {

constexpr std::string_view LengthWord = "length ";
constexpr std::string_view MissingWord = "missing ";
constexpr std::string_view MoreMissingWord = "missing+ ";
constexpr std::string_view HexDigits = "0123456789ABCDEF";
// An instrument's name in a song is at most 8 bytes.
constexpr std::size_t LongestName = 8;

// Longer than any record: a longer line is no record of this program's player.
constexpr std::size_t LongestRecord = 40;

// A hundred hours: longer than anything the player measures.
constexpr std::int64_t LongestSong = std::int64_t{100} * 3600 * 1000;

}  // namespace

std::string lengthRecord(std::chrono::milliseconds length) {
  std::string record(LengthWord);
  record += std::to_string(length.count());
  record += '\n';
  return record;
}

std::string missingRecords(const std::vector<std::string>& lacking) {
  std::string records;
  const std::size_t named = std::min(lacking.size(), MostMissingNamed);
  for (std::size_t i = 0; i < named; ++i) {
    records += MissingWord;
    for (const char c : lacking[i].substr(0, LongestName)) {
      records += HexDigits[static_cast<unsigned char>(c) >> 4];
      records += HexDigits[static_cast<unsigned char>(c) & 0xF];
    }
    records += '\n';
  }
  if (lacking.size() > named) {
    records += MoreMissingWord;
    records += std::to_string(lacking.size() - named);
    records += '\n';
  }
  return records;
}

void PlayerReports::take(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!overlong_ && partial_.size() + piece.size() <= LongestRecord) {
      partial_ += piece;
    } else {
      overlong_ = true;
      partial_.clear();
    }
    if (end == std::string_view::npos) return;
    if (!overlong_) takeRecord(partial_);
    partial_.clear();
    overlong_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void PlayerReports::takeRecord(std::string_view record) {
  if (record.starts_with(MissingWord) || record.starts_with(MoreMissingWord)) {
    takeMissing(record);
    return;
  }
  if (!record.starts_with(LengthWord)) return;
  const std::string_view digits = record.substr(LengthWord.size());
  std::int64_t milliseconds = -1;
  const auto [at, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  if (error != std::errc() || at != digits.data() + digits.size()) return;
  if (milliseconds < 0 || milliseconds > LongestSong) return;
  length_ = std::chrono::milliseconds(milliseconds);
}

}  // namespace melvane

namespace melvane {

namespace {

std::optional<std::string> nameOfHex(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * LongestName) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::size_t high = HexDigits.find(hex[i]);
    const std::size_t low = HexDigits.find(hex[i + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    name += static_cast<char>(high << 4 | low);
  }
  return name;
}

}  // namespace

void PlayerReports::takeMissing(std::string_view record) {
  if (record.starts_with(MoreMissingWord)) {
    const std::string_view digits = record.substr(MoreMissingWord.size());
    std::size_t more = 0;
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), more);
    if (error == std::errc() && at == digits.data() + digits.size()) missing_.more = more;
    return;
  }
  if (missing_.names.size() >= MostMissingNamed) return;
  if (auto name = nameOfHex(record.substr(MissingWord.size()))) {
    missing_.names.push_back(std::move(*name));
  }
}

}  // namespace melvane
