// SPDX-License-Identifier: MIT
#include "sound/player_report.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace melvane {

namespace {

// Builds the text records a player writes and reads them back from channel bytes that may come in
// pieces. Both readers hand their bytes to RecordLines, with wanted() as the budget and complete()
// as the sign to stop, and get each whole line back in takeRecord, which splits off the name and
// parses the rest. A value that does not parse is dropped and leaves the state as it was. What has
// been stored decides in turn how much is still wanted: a length ends PlayerReports, one entry for
// each song ends MeasureReports.
constexpr std::string_view LengthName = "length";
constexpr std::string_view MissingName = "missing";
constexpr std::string_view MoreMissingName = "missing+";
constexpr std::string_view MeasuredName = "measured";
constexpr std::string_view UnmeasuredName = "unmeasured";
constexpr std::string_view HexDigits = "0123456789ABCDEF";
// An instrument's name in a song is at most 8 bytes.
constexpr std::size_t LongestName = 8;

// A record's name and what follows its first blank; no name where it has no blank.
std::pair<std::string_view, std::string_view> nameAndValue(std::string_view record) {
  // Only the first blank splits, so "measured 4 51234" gives "measured" and "4 51234".
  const std::size_t space = record.find(' ');
  if (space == std::string_view::npos) return {};
  return {record.substr(0, space), record.substr(space + 1)};
}

// A hundred hours: longer than anything the player measures.
constexpr std::int64_t LongestSong = std::int64_t{100} * 3600 * 1000;

}  // namespace

std::string lengthRecord(std::chrono::milliseconds length) {
  std::string record(LengthName);
  record += ' ';
  record += std::to_string(length.count());
  record += '\n';
  return record;
}

std::size_t PlayerReports::wanted() const noexcept {
  // The length is the last record the player tells.
  if (length_) return 0;
  // This cannot wrap below zero: lines_ takes at most wanted() bytes a call, so taken() stays
  // within ChannelLimit.
  return ChannelLimit - lines_.taken();
}

std::string missingRecords(const std::vector<std::string>& lacking) {
  std::string records;
  // 45 lacking instruments give 40 named records and then "missing+ 5".
  const std::size_t named = std::min(lacking.size(), MostMissingNamed);
  for (std::size_t i = 0; i < named; ++i) {
    records.append(MissingName).append(" ");
    for (const char c : lacking[i].substr(0, LongestName)) {
      // Where char is signed, a byte from 0x80 up would be negative and index outside HexDigits
      // without the cast; 0xE9 becomes "E9".
      records += HexDigits[static_cast<unsigned char>(c) >> 4];
      records += HexDigits[static_cast<unsigned char>(c) & 0xF];
    }
    records += '\n';
  }
  if (lacking.size() > named) {
    records.append(MoreMissingName).append(" ");
    records += std::to_string(lacking.size() - named);
    records += '\n';
  }
  return records;
}

void PlayerReports::take(std::string_view bytes) {
  lines_.take(
      bytes, wanted(), [this](std::string_view record) { takeRecord(record); },
      [this] { return complete(); });
}

void PlayerReports::takeRecord(std::string_view record) {
  const auto [name, value] = nameAndValue(record);
  if (name == LengthName) takeLength(value);
  if (name == MissingName || name == MoreMissingName) takeMissing(name, value);
}

namespace {

// A whole number, all of the text and nothing after it.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
  Number number{};
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Parsing stops at the first character that does not belong to the number, so "12x" fails the
  // second test; empty text or a number too large for the type fails the first.
  if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return number;
}

// A length a song may have.
std::optional<std::chrono::milliseconds> lengthOf(std::string_view text) {
  const auto milliseconds = wholeNumber<std::int64_t>(text);
  if (!milliseconds || *milliseconds < 0 || *milliseconds > LongestSong) return std::nullopt;
  return std::chrono::milliseconds(*milliseconds);
}

}  // namespace

void PlayerReports::takeLength(std::string_view value) {
  // A refused value leaves length_ as it was, so reading goes on and a later valid record may
  // still set it.
  if (const auto length = lengthOf(value)) length_ = length;
}

std::string measuredRecord(std::size_t song, std::optional<std::chrono::milliseconds> length) {
  std::string record(length ? MeasuredName : UnmeasuredName);
  record += ' ';
  record += std::to_string(song);
  if (length) {
    record += ' ';
    record += std::to_string(length->count());
  }
  record += '\n';
  return record;
}

std::size_t MeasureReports::wanted() const noexcept {
  if (lengths_.size() >= songs_) return 0;
  // Every record of every song at its longest, with its end of line.
  const std::size_t limit = songs_ * (LongestRecord + 1);
  // For three songs the limit is 3 * 41 = 123 bytes; the test keeps the unsigned subtraction from
  // wrapping.
  return lines_.taken() < limit ? limit - lines_.taken() : 0;
}

void MeasureReports::take(std::string_view bytes) {
  lines_.take(
      bytes, wanted(), [this](std::string_view record) { takeRecord(record); },
      [this] { return complete(); });
}

void MeasureReports::takeRecord(std::string_view record) {
  const auto [name, rest] = nameAndValue(record);
  if (name.empty()) return;
  const std::size_t second = rest.find(' ');
  const auto song = wholeNumber<std::size_t>(rest.substr(0, second));
  // The size of lengths_ is the number of the song whose turn it is, so a repeated or skipped
  // number is dropped and entry i stays song i's.
  if (!song || *song != lengths_.size()) return;
  if (name == UnmeasuredName && second == std::string_view::npos) {
    // An empty entry still counts as told, so the turn passes to the next song.
    lengths_.emplace_back();
  } else if (name == MeasuredName && second != std::string_view::npos) {
    // A bad length adds nothing: the turn stays with this song, and records for later ones are
    // dropped until it is told.
    if (const auto length = lengthOf(rest.substr(second + 1))) lengths_.emplace_back(length);
  }
}

namespace {

std::optional<std::string> nameOfHex(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * LongestName) return std::nullopt;
  std::string name;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // Lower-case digits are not found and refuse the whole name; missingRecords writes upper case
    // only.
    const std::size_t high = HexDigits.find(hex[i]);
    const std::size_t low = HexDigits.find(hex[i + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    // The digits "50" give 5 << 4 | 0 = 0x50, the letter P.
    name += static_cast<char>(high << 4 | low);
  }
  return name;
}

}  // namespace

void PlayerReports::takeMissing(std::string_view name, std::string_view value) {
  if (name == MoreMissingName) {
    if (const auto more = wholeNumber<std::size_t>(value)) missing_.more = *more;
    return;
  }
  // Holds the list to MostMissingNamed however many records come.
  if (missing_.names.size() >= MostMissingNamed) return;
  if (auto instrument = nameOfHex(value)) missing_.names.push_back(std::move(*instrument));
}

}  // namespace melvane
