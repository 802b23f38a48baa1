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

#include "console/terminal.h"
#include "preview/song_clock.h"
#include "preview/song_places.h"
#include "preview/song_preview.h"
#include "preview/tagged_lengths.h"
#include "sound/song_player.h"

namespace melvane {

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
  // See tagged_lengths.h.
  std::optional<PreviewStatus> measureTagged(const SongList& songs) override;
  std::optional<PreviewStatus> keyCame() override;
  // While a song plays, the player's channel (readable when it tells the song's length, and at
  // its end) and the moment the second shown changes; while songs are measured, the measuring
  // player's channel too, and the moment row 24 is to tell of it; a channel resting after a
  // read, the moment it is read again; nothing while neither plays nor measures.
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
  // A run of the tagged songs, while it lasts. The songs are the browser's, which stops the
  // preview before they go.
  struct Run {
    const SongList* songs = nullptr;
    std::size_t song = 0;                    // the one playing
    bool played = false;                     // a song of the run has played to its end
    std::optional<PreviewStatus> refusal{};  // the last song that could not be played
  };

  PlayStatus start(std::string_view name);
  // The refusal of the song of that name in that status, with the system's reason where the
  // player could not be started.
  PreviewStatus refusalOf(PlayStatus status, std::string_view name) const;
  // What the song playing has to tell: its end or refusal, the next song of a run, or its
  // rows anew.
  std::optional<PreviewStatus> songNews();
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
  TaggedLengths lengths_;  // "t"
};

}  // namespace melvane
