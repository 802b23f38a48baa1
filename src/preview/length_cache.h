// SPDX-License-Identifier: MIT
// The songs' lengths as the player measured them, kept for the next "t": a song's length is the
// same as long as its file and its bank are, so each is kept with both files' stamps and given
// back only while both still have them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

#include "files/file_stamp.h"

namespace melvane {

// A song as it was measured: its file and its bank's, by host path and stamp.
struct MeasuredFiles {
  std::string song;
  FileStamp songStamp;
  std::string bank;
  FileStamp bankStamp;
};

class LengthCache {
 public:
  // What a song's length was found to be: none when it cannot be known.
  using Length = std::optional<std::chrono::milliseconds>;

  // The length kept for the song as its files stand; none when none is kept for them.
  std::optional<Length> find(const MeasuredFiles& files) const;
  void keep(const MeasuredFiles& files, Length length);

 private:
  struct Kept {
    FileStamp songStamp;
    std::string bank;
    FileStamp bankStamp;
    Length length;
  };
  std::unordered_map<std::string, Kept> kept_;  // by the song's host path
};

}  // namespace melvane
