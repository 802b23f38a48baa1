// SPDX-License-Identifier: MIT
#include "sound/player_report.h"

#include <charconv>
#include <cstdint>

namespace melvane {

namespace {

constexpr std::string_view LengthName = "length";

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
  return ChannelLimit - taken_;
}

void PlayerReports::take(std::string_view bytes) {
  bytes = bytes.substr(0, wanted());
  taken_ += bytes.size();
  while (!bytes.empty() && !complete()) {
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
  const std::size_t space = record.find(' ');
  if (space == std::string_view::npos) return;
  const std::string_view name = record.substr(0, space);
  const std::string_view value = record.substr(space + 1);
  if (name == LengthName) takeLength(value);
}

void PlayerReports::takeLength(std::string_view value) {
  std::int64_t milliseconds = -1;
  const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), milliseconds);
  if (error != std::errc() || at != value.data() + value.size()) return;
  if (milliseconds < 0 || milliseconds > LongestSong) return;
  length_ = std::chrono::milliseconds(milliseconds);
}

}  // namespace melvane
