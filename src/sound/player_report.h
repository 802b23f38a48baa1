// SPDX-License-Identifier: MIT
// What the player tells the program on its channel besides its end: the song's length, once it
// has measured it, and the instruments the song uses that its bank lacks. A record is a line of
// text: "length 51234\n", the length in whole milliseconds (a song whose length cannot be
// computed has none); "missing 5049414E4F31\n", one such instrument, its name's bytes in hex (a
// name may hold any byte); "missing+ 12\n", how many more there are than were named. The
// program reads the channel whenever it is readable and may get a record in pieces.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvane {

// The record that tells the song's length.
std::string lengthRecord(std::chrono::milliseconds length);

// The instruments the bank lacks, as far as they are told.
struct MissingInstruments {
  std::vector<std::string> names;  // as the song writes them, in its order
  std::size_t more = 0;            // how many more it lacks
  friend bool operator==(const MissingInstruments&, const MissingInstruments&) = default;
};

// The player names at most this many: more would not fit on a row.
inline constexpr std::size_t MostMissingNamed = 40;

// The records that tell the instruments the bank lacks: one for each of the first
// MostMissingNamed, and one for how many more.
std::string missingRecords(const std::vector<std::string>& lacking);

// The records read so far, from bytes as they come off the channel.
class PlayerReports {
 public:
  // Takes the bytes read; a record not yet whole waits for the rest.
  void take(std::string_view bytes);
  // The length told, once a whole record of it has come; a record that is not one (or tells a
  // length no song has) tells nothing.
  std::optional<std::chrono::milliseconds> length() const noexcept { return length_; }
  const MissingInstruments& missing() const noexcept { return missing_; }

 private:
  void takeRecord(std::string_view record);
  void takeMissing(std::string_view record);

  std::string partial_;
  bool overlong_ = false;  // the record being read is too long to be one: it is passed over
  std::optional<std::chrono::milliseconds> length_;
  MissingInstruments missing_;
};

}  // namespace melvane
