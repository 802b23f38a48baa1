// SPDX-License-Identifier: MIT
// What the player tells the program on its channel besides its end: records, each a line of
// text, a name, a space and a value. One so far: the song's length, "length 51234\n", in whole
// milliseconds, told once the player has measured it; a song whose length cannot be computed
// has none. The program reads the channel whenever it is readable and may get a record in
// pieces. It takes no more than a player of this program tells: once every record it awaits has
// come, or ChannelLimit bytes have, it takes nothing more, whatever a broken player writes on.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace melvane {

// The record that tells the song's length.
std::string lengthRecord(std::chrono::milliseconds length);

// The records read so far, from bytes as they come off the channel.
class PlayerReports {
 public:
  // Longer than any record, its end of line left out: a longer line is no record of this
  // program's player.
  static constexpr std::size_t LongestRecord = 40;
  // The most bytes taken for one song, far more than every record together.
  static constexpr std::size_t ChannelLimit = 4096;

  // Takes the bytes read, as many as it still wants; a record not yet whole waits for the rest.
  void take(std::string_view bytes);
  // How many more bytes it takes: none once every record awaited has come or ChannelLimit bytes
  // have been taken.
  std::size_t wanted() const noexcept;
  bool complete() const noexcept { return wanted() == 0; }

  // The length told, once a whole record of it has come; a record that is not one (or tells a
  // length no song has) tells nothing.
  std::optional<std::chrono::milliseconds> length() const noexcept { return length_; }

 private:
  void takeRecord(std::string_view record);
  void takeLength(std::string_view value);

  std::string partial_;
  bool overlong_ = false;  // the record being read is too long to be one: it is passed over
  std::size_t taken_ = 0;
  std::optional<std::chrono::milliseconds> length_;
};

}  // namespace melvane
