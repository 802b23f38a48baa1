// SPDX-License-Identifier: MIT
// "t": how long the tagged songs play in all. The lengths are the player's, measured by a player
// of its own without a sound device (a song playing plays on), and kept for the next "t" while
// the song's file and its bank are unchanged. A song gone, without a bank, or changed while it
// was measured cannot be played; so is one on which the measuring player crashed, which goes on
// with the rest. A measuring player killed from outside is started again on the songs it had
// not told; only a song on which two of them ended counts as one that cannot be played.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "preview/length_cache.h"
#include "preview/song_places.h"
#include "preview/song_preview.h"
#include "sound/song_player.h"

namespace melvane {

class TaggedLengths {
 public:
  using Now = std::function<WaitClock::time_point()>;

  // places and now must outlive it.
  TaggedLengths(const SongPlaces& places, std::string player, const Now& now);

  // Measures the tagged songs of `songs` (what was measured before, and is still there, is
  // ended); true when the answer is known at once, and line() holds it.
  bool measure(const SongList& songs);
  // Takes what the measuring player has told; true when line() has changed.
  bool news();
  // A key came: the measuring ends unseen, and its line goes; true when a line stood.
  bool keyCame();
  // Ends the measuring and takes its line away.
  void stop() noexcept;
  void pause() noexcept { measurer_.pause(); }
  void resume() noexcept { measurer_.resume(); }

  // Row 24's text of "t" while it stands: "Measuring K of N songs", then the answer.
  const std::optional<std::string>& line() const noexcept { return line_; }
  // Adds to `watch` what the measuring is to wake for: the measuring player's channel, and the
  // moment row 24 is to tell of it; nothing while it does not measure.
  void addTo(Watch& watch) const;

 private:
  struct Song {
    MeasuredFiles files{};                     // when it can be measured
    std::optional<LengthCache::Length> found;  // once known
    int playersEnded = 0;                      // measuring players killed on it from outside
  };
  struct Measuring {
    std::vector<Song> songs;           // the tagged ones, in page order
    std::vector<std::size_t> asked;    // the songs the measuring player was given, in order
    std::size_t told = 0;              // how many of those it has told
    WaitClock::time_point showFrom{};  // row 24 tells of it from then on
  };

  // Takes the lengths told since the last look.
  void takeTold(Measuring& measuring);
  // The measuring player ended before it told them all: the song it was on, and the rest.
  // False when none can be measured any more.
  bool endedEarly(Measuring& measuring, PlayStatus ended);
  // Starts the measuring player on the songs not yet found; false when none is left or it
  // cannot be started.
  bool measureRest(Measuring& measuring);
  // Row 24's answer, all the lengths found: the measuring is over.
  void answer(const Measuring& measuring);

  const SongPlaces& places_;
  const Now& now_;
  SongPlayer measurer_;
  std::optional<Measuring> measuring_;
  std::optional<std::string> line_;
  LengthCache lengths_;
};

// The moment a player's channel is to be read again, on the preview's clock.
std::optional<WaitClock::time_point> lookAgainOf(const SongPlayer& player,
                                                 WaitClock::time_point now);

// The earlier of the two times, none being never.
std::optional<WaitClock::time_point> earlierOf(std::optional<WaitClock::time_point> one,
                                               std::optional<WaitClock::time_point> other);

}  // namespace melvane
