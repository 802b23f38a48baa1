// SPDX-License-Identifier: MIT
// The song preview as the program sees it: one song at a time, played to ALSA's default device
// by a child process that becomes the player program (melvane-player). The program stays
// single-threaded, never loads the sound libraries itself, and a song that crashes the player
// costs only the preview.
//
// The player runs in a session and process group of its own, without the terminal. It holds the
// writing end of a pipe, its channel to the program: the program watches the reading end, which
// is at its end once the player has ended, and then calls reap(). No signal handler is needed;
// while it lives, the player keeps SIGCHLD from being ignored (an ignored SIGCHLD makes the system
// reap the child itself, and its end could then only be taken as Finished).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "sound/play_status.h"
#include "sound/player_report.h"

namespace melvane {

// Whether this build can play songs: AdPlug and ALSA were there when it was configured.
bool soundBuiltIn() noexcept;

class SongPlayer {
 public:
  // player: the player program's path (see player_location.h); empty when there is none, and
  // every song is then refused as NoSound.
  explicit SongPlayer(std::string player);
  ~SongPlayer();  // stops the song
  SongPlayer(const SongPlayer&) = delete;
  SongPlayer& operator=(const SongPlayer&) = delete;

  // Stops the song playing, if any, and starts playing the song at the host path `song` with the
  // instrument bank at the host path `bank` (empty when the caller found none). Returns at once,
  // before the song is even read: Playing; NoSound in a build without sound or without a
  // player, where nothing is started; NoDevice when no process can be started. Why a started song
  // could not play comes later, from reap().
  PlayStatus start(const std::string& song, const std::string& bank);

  // Stops the song playing, if any, and starts measuring the songs at the host paths `songs`
  // with the bank at `bank`: the player without a sound device, which tells each song's length
  // in turn (measured()). Returns at once, as start() does; reap() tells its end, Finished once
  // it has told them all.
  PlayStatus measure(const std::string& bank, const std::vector<std::string>& songs);

  // The lengths told so far by the player measuring, in the songs' order (none where a song's
  // length cannot be known); they stay until the next start() or measure().
  const std::vector<std::optional<std::chrono::milliseconds>>& measured() const noexcept {
    return measured_.lengths();
  }

  // Ends the song playing and waits for its process to be gone. Nothing when none plays.
  void stop() noexcept;

  // Reads, without waiting, what the player has told on its channel, and looks whether the
  // song's process has ended (its channel at its end), and if so how: Finished, NotPlayable
  // (also when it was killed, not by stop()), NoBank, NoDevice, or NoSound when the player could
  // not be started after all; nothing plays then. Nothing while it still plays, or when no song
  // was started.
  std::optional<PlayStatus> reap() noexcept;

  // The song's length as the player measured it and told it, read by reap(); nothing until
  // then, for a song whose length cannot be computed, and once the song has ended.
  std::optional<std::chrono::milliseconds> length() const noexcept;
  // The instruments the song uses and its bank lacks, as the player told them; none until then,
  // and once the song has ended.
  const MissingInstruments& missing() const;

  // Stops the song where it is, the player's whole group, for as long as the program is stopped
  // as a job; resume() lets it go on. Nothing when none plays.
  void pause() noexcept;
  void resume() noexcept;

  // What to watch for the player while playing(), else -1. While its records are awaited, the
  // reading end of its channel: readable when the player has told something (the song's length)
  // and at its end, once the player and all it started have ended or let the channel go. Once
  // they have come (or as much as a player tells), a descriptor readable at the channel's end
  // alone, so that whatever a broken player writes on wakes nothing. reap() reads it.
  int channel() const noexcept { return recordsIn() ? endWatch_ : channel_; }

  // Whether songs can be played at all: sound built in, and a player to start.
  bool available() const noexcept;

  // Whether a song was started and its end not yet taken by reap() or stop().
  bool playing() const noexcept { return child_ > 0; }

  // The player's process while playing(), else 0: for the tests and the benchmarks.
  pid_t child() const noexcept { return child_; }

 private:
  // Forks and starts the player with these arguments.
  PlayStatus launch(std::vector<std::string> args);
  // Whether every record awaited has come, or as much as a player tells.
  bool recordsIn() const noexcept {
    return measuring_ ? measured_.complete() : reports_.complete();
  }
  // Ends the player's whole group and reaps the player; gives its wait status.
  int end() noexcept;
  // Takes a bounded part of what the channel holds, or once its records are in looks only for
  // its end; true once it is at its end.
  bool readChannel() noexcept;
  // Whether the channel is at its end, whatever it still holds.
  bool channelEnded() const noexcept;
  // Whether the player's process has ended, without reaping it.
  bool playerHasEnded() const noexcept;

  std::string player_;
  pid_t child_ = 0;
  int channel_ = -1;
  int endWatch_ = -1;  // an epoll set of the channel, ready at its end alone; while playing()
  bool childStatusIgnored_ = false;  // SIGCHLD was ignored before this player was made
  PlayerReports reports_;            // what the player of the song playing has told
  bool measuring_ = false;           // the player started measures songs, and plays none
  MeasureReports measured_;          // what the player measuring has told
};

}  // namespace melvane
