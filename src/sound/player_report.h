// SPDX-License-Identifier: MIT
// What the player tells the program on its channel besides its end: one record, the song's
// length, once it has measured it. A record is a line of text, "length 51234\n", the length in
// whole milliseconds; a song whose length cannot be computed has none. The program reads the
// channel whenever it is readable and may get a record in pieces.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace melvane {

// The record that tells the song's length.
std::string lengthRecord(std::chrono::milliseconds length);

// The records read so far, from bytes as they come off the channel.
class PlayerReports {
 public:
  // Takes the bytes read; a record not yet whole waits for the rest.
  void take(std::string_view bytes);
  // The length told, once a whole record of it has come; a record that is not one (or tells a
  // length no song has) tells nothing.
  std::optional<std::chrono::milliseconds> length() const noexcept { return length_; }

 private:
  void takeRecord(std::string_view record);

  std::string partial_;
  bool overlong_ = false;  // the record being read is too long to be one: it is passed over
  std::optional<std::chrono::milliseconds> length_;
};

}  // namespace melvane
