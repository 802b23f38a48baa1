// SPDX-License-Identifier: MIT
// What the player tells the program on its channel besides its end: records, each a line of
// text, a name, a space and a value. "missing 5049414E4F31\n" names one instrument the song uses
// and its bank lacks, its name's bytes in hex (a name may hold any byte); "missing+ 12\n" tells
// how many more there are than were named; both come as soon as the player has loaded the song.
// "length 51234\n" is the song's length in whole milliseconds, told last, once the player has
// measured it; a song whose length cannot be computed has none. The program reads the channel
// whenever it is readable and may get a record in pieces. It takes no more than a player of
// this program tells: once every record it awaits has come, or ChannelLimit bytes have, it takes
// nothing more, whatever a broken player writes on.
#pragma once

#include <chrono>
#include <cstddef>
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

// Cuts the bytes of a channel into records, a line each, as they come: a line not yet whole
// waits for the rest, and a line longer than LongestRecord bytes (its end left out) is passed
// over, as no record of this program's player.
class RecordLines {
 public:
  static constexpr std::size_t LongestRecord = 40;

  // Takes no more than `wanted` of the bytes and gives each whole record to `record` until
  // `done()` holds. A byte counts as taken once the record it belongs to has been given (or, for
  // a record not yet whole, kept), so that `done()` may count the records taken by the bytes:
  // the last record within `wanted` is given, also when it ends at its very last byte.
  template <typename Record, typename Done>
  void take(std::string_view bytes, std::size_t wanted, Record&& record, Done&& done) {
    bytes = bytes.substr(0, wanted);
    while (!bytes.empty() && !done()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (!overlong_ && partial_.size() + piece.size() <= LongestRecord) {
        partial_ += piece;
      } else {
        overlong_ = true;
        partial_.clear();
      }
      if (end == std::string_view::npos) {
        taken_ += bytes.size();
        return;
      }
      if (!overlong_) record(std::string_view(partial_));
      partial_.clear();
      overlong_ = false;
      taken_ += end + 1;
      bytes.remove_prefix(end + 1);
    }
  }

  // How many bytes it has taken in all.
  std::size_t taken() const noexcept { return taken_; }

 private:
  std::size_t taken_ = 0;
  std::string partial_;
  bool overlong_ = false;  // the record being read is too long to be one: it is passed over
};

// The records read so far, from bytes as they come off the channel.
class PlayerReports {
 public:
  static constexpr std::size_t LongestRecord = RecordLines::LongestRecord;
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
  const MissingInstruments& missing() const noexcept { return missing_; }

 private:
  void takeRecord(std::string_view record);
  void takeLength(std::string_view value);
  void takeMissing(std::string_view name, std::string_view value);

  RecordLines lines_;
  std::optional<std::chrono::milliseconds> length_;
  MissingInstruments missing_;
};

// What the player measuring songs (melvane-player --measure) tells, one record a song, in the
// order given: "measured 4 51234\n", the fifth song's length in whole milliseconds, or
// "unmeasured 4\n" for one whose length cannot be known.
std::string measuredRecord(std::size_t song, std::optional<std::chrono::milliseconds> length);

// The lengths read so far from a measuring player's channel, from bytes as they come. A record
// counts only in its turn (the next song's, with a length a song may have), so that a wrong
// length is never taken. It takes no more than such a player tells for its songs.
class MeasureReports {
 public:
  static constexpr std::size_t LongestRecord = RecordLines::LongestRecord;

  explicit MeasureReports(std::size_t songs = 0) noexcept : songs_(songs) {}

  void take(std::string_view bytes);
  // How many more bytes it takes: none once every song has been told, or once as many bytes as
  // the longest records of them all have come.
  std::size_t wanted() const noexcept;
  bool complete() const noexcept { return wanted() == 0; }

  // The songs told so far, in order: each one's length, none where it cannot be known.
  const std::vector<std::optional<std::chrono::milliseconds>>& lengths() const noexcept {
    return lengths_;
  }

 private:
  void takeRecord(std::string_view record);

  std::size_t songs_;
  RecordLines lines_;
  std::vector<std::optional<std::chrono::milliseconds>> lengths_;
};

}  // namespace melvane
