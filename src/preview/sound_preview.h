// SPDX-License-Identifier: MIT
// The browser's song preview made real: the song under the cursor, found by the file services'
// name rules, and its bank, played by the sound room's player process. Its player stops and goes
// on with the program when it is stopped as a job, as the terminal tells it. While a song plays,
// row 24 tells how long it has played and, once the player has measured it, how long it is: the
// wait wakes when the second shown changes, and for nothing else but the player.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"
#include "files/dos_drive.h"
#include "preview/length_cache.h"
#include "preview/song_clock.h"
#include "preview/song_preview.h"
#include "sound/song_player.h"

namespace melvane {

// Where the songs and their bank are.
struct SongPlaces {
  const DosDrive& drive;
  std::string searchPath;  // where the songs were found: "", or ending in "\" or ":"
  // The host path of the songs' instrument bank, looked for at each song; none when there is none.
  std::function<std::optional<std::string>()> bank;
};

class SoundPreview final : public SongPreview, public JobStopHook {
 public:
  // What the time is; the wait's own clock but in tests.
  using Now = std::function<WaitClock::time_point()>;

  // player: the player program's path, empty when there is none (every song is then "built
  // without sound").
  SoundPreview(
      SongPlaces places, std::string player, Now now = [] { return WaitClock::now(); });

  PreviewStatus toggle(std::string_view name) override;
  // The run's songs that cannot be played are passed over; when none can, the last refusal is
  // what it gives.
  PreviewStatus playTagged(const SongList& songs, std::size_t from) override;
  std::optional<PreviewStatus> tagsChanged() override;
  // The lengths are the player's, measured by a second player without a sound device (a song
  // playing plays on), and kept for the next "t" while the song's file and its bank are
  // unchanged. A song gone, without a bank, or changed while it was measured cannot be played;
  // so is one that stopped the measuring player, which goes on with the rest.
  std::optional<PreviewStatus> measureTagged(const SongList& songs) override;
  std::optional<PreviewStatus> keyCame() override;
  // While a song plays, the player's channel (readable when it tells the song's length, and at
  // its end) and the moment the second shown changes; while songs are measured, the measuring
  // player's channel, and the moment row 24 is to tell of it (with a song playing too, its
  // channel is looked at every few milliseconds); nothing while neither.
  Watch watch() const override;
  // The song's end or refusal (in a run, the next song that plays); else rows 24 and 25 anew
  // when the second played, the length known or the instruments the bank lacks have changed
  // since they were last told.
  std::optional<PreviewStatus> news() override;
  void stop() noexcept override;

  // The song stops with the program, and its time with it.
  void beforeStop() noexcept override;
  void afterContinue() noexcept override;

 private:
  // A run of the tagged songs, while it lasts.
  struct Run {
    const SongList* songs = nullptr;
    std::size_t song = 0;                    // the one playing
    bool played = false;                     // a song of the run has played to its end
    std::optional<PreviewStatus> refusal{};  // the last song that could not be played
  };

  // The songs being measured for "t", while it lasts.
  struct Measuring {
    struct Song {
      MeasuredFiles files{};                     // when it can be measured
      std::optional<LengthCache::Length> found;  // once known
    };
    std::vector<Song> songs;           // the tagged ones, in page order
    std::vector<std::size_t> asked;    // the songs the measuring player was given, in order
    std::size_t told = 0;              // how many of those it has told
    WaitClock::time_point showFrom{};  // row 24 tells of it from then on
  };

  // The DOS path of a song of the grid, and the bank's host path, if there is one.
  std::string dosPathOf(std::string_view name) const;
  std::optional<std::string> bankPath() const;
  PlayStatus start(std::string_view name);
  // What the song playing has to tell: its end or refusal, the next song of a run, or its
  // rows anew.
  std::optional<PreviewStatus> songNews();
  // Takes what the measuring player has told; true when row 24's text of it has changed.
  bool measureNews();
  // Starts the measuring player on the songs not yet found; false when it cannot be started.
  bool measureRest(Measuring& measuring);
  // Row 24's answer, all the lengths found: the measuring is over.
  void answer(const Measuring& measuring);
  // The status with row 24 showing the measuring or its answer, while either stands.
  PreviewStatus overlaid(PreviewStatus status) const;
  // Plays the song of that name alone or in the run; its row 24, or its refusal.
  PreviewStatus play(std::string_view name);
  // Plays the first song of the run, from `song` on, that can be played; at the run's end, the
  // row blank, or the last refusal when no song of the run has played.
  PreviewStatus playRunFrom(std::optional<std::size_t> song);
  // Rows 24 and 25 while the song plays, as of now.
  PreviewStatus playingNow() const;
  // Rows 24 and 25 as they stand once the measuring's line is gone or changed.
  PreviewStatus rowsAnew();
  std::string rowOfTime() const;

  SongPlaces places_;
  Now now_;
  SongPlayer player_;
  std::string playing_;  // the name of the song last started
  SongClock clock_;      // of the song playing
  PreviewStatus told_;   // rows 24 and 25 as last told while it plays
  std::optional<Run> run_;
  SongPlayer measurer_;
  std::optional<Measuring> measuring_;
  std::optional<std::string> measureLine_;  // row 24's text of "t" while it stands
  LengthCache lengths_;
};

}  // namespace melvane
