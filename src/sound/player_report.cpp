// SPDX-License-Identifier: MIT
#include "sound/player_report.h"

#include <charconv>
#include <cstdint>

namespace melvane {

namespace {

// Writes a song's length as a line of text and, on the reading side, puts such lines together
// again from bytes split anywhere. The piece of a line read so far is kept between calls, and its
// newline hands it on to be parsed and starts the next one afresh.
constexpr std::string_view LengthWord = "length ";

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

void PlayerReports::take(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // Checked before appending, so partial_ stays within LongestRecord; once over, the flag drops
    // the line's later pieces too.
    if (!overlong_ && partial_.size() + piece.size() <= LongestRecord) {
      partial_ += piece;
    } else {
      overlong_ = true;
      partial_.clear();
    }
    // No newline yet: partial_ and overlong_ must survive until the next call.
    if (end == std::string_view::npos) return;
    if (!overlong_) takeRecord(partial_);
    partial_.clear();
    overlong_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void PlayerReports::takeRecord(std::string_view record) {
  if (!record.starts_with(LengthWord)) return;
  const std::string_view digits = record.substr(LengthWord.size());
  std::int64_t milliseconds = -1;
  const auto [at, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  // from_chars stops quietly at the first character that is no digit, so "12x" is refused by the
  // end check.
  if (error != std::errc() || at != digits.data() + digits.size()) return;
  if (milliseconds < 0 || milliseconds > LongestSong) return;
  length_ = std::chrono::milliseconds(milliseconds);
}

}  // namespace melvane
