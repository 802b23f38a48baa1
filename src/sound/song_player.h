// SPDX-License-Identifier: MIT
// The song preview as the program sees it: one song at a time, played to ALSA's default device
// by the player program (melvane-player). The program stays single-threaded, never loads the
// sound libraries itself, and a song that crashes the player costs only the preview.
//
// The player runs under a keeper: a child process of the program, in a session of its own
// without the terminal, that starts the player and takes in everything the player starts, also
// what leaves its process group or session. When the player ends, or the program lets go of the
// keeper (stop(), or the program's own end, however it comes), the keeper ends all of them and
// then itself, ending as the player ended. The player holds the writing end of a pipe, its
// channel to the program: the program watches the reading end, which is at its end once the
// player and all it started are gone, and then calls reap(). No signal handler is needed; while
// it lives, the player keeps SIGCHLD from being ignored (an ignored SIGCHLD makes the system
// reap the child itself, and its end could then only be taken as Finished).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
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
  // player, where nothing is started; CannotStart when no process or descriptor can be had for
  // it (notStartedReason() tells why). Why a started song could not play comes later, from
  // reap().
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
  // (also when it was killed, not by stop()), NoBank, NoDevice, NoSound when the player could
  // not be started after all, or CannotStart when no process could be had for it; nothing plays
  // then. Nothing while it still plays, or when no song was started.
  std::optional<PlayStatus> reap() noexcept;

  // Whether the player whose end reap() last gave was killed from outside, by a signal it did
  // not raise itself (the system short of memory, say): no fault of the song it was on.
  bool killedFromOutside() const noexcept { return killedFromOutside_; }

  // The system's reason why the last player could not be started (CannotStart).
  std::string notStartedReason() const;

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
  // and at its end, once the player and all it started have ended. Once they have come (or as
  // much as a player tells), a descriptor readable at the channel's end alone, so that whatever
  // a broken player writes on wakes nothing; the same for a while after each read that emptied
  // the channel, so that a player that tells its records a byte at a time wakes the program no
  // more than ten times a second: reap() is to be called again at lookAgainAt(). reap() reads it.
  int channel() const noexcept { return recordsIn() || restUntil_ ? endWatch_ : channel_; }

  // While the channel rests after a read, when reap() reads it again; else nothing.
  std::optional<std::chrono::steady_clock::time_point> lookAgainAt() const noexcept {
    return child_ > 0 && !recordsIn() ? restUntil_ : std::nullopt;
  }

  // Whether songs can be played at all: sound built in, and a player to start.
  bool available() const noexcept;

  // Whether a song was started and its end not yet taken by reap() or stop().
  bool playing() const noexcept { return child_ > 0; }

  // The process the program started while playing() (the player's keeper, which ends as the
  // player ends), else 0: for the tests and the benchmarks.
  pid_t child() const noexcept { return child_; }
  // The player itself, as far as its keeper has started it, else 0: for the tests and the
  // benchmarks.
  pid_t playerProcess() const;

 private:
  // Forks and starts the player with these arguments.
  PlayStatus launch(std::vector<std::string> args);
  // Whether every record awaited has come, or as much as a player tells.
  bool recordsIn() const noexcept {
    return measuring_ ? measured_.complete() : reports_.complete();
  }
  // Lets go of the keeper, which ends the player and all it started, and reaps it; gives the
  // player's wait status, as the keeper ended with it.
  int end() noexcept;
  enum class ChannelRead : std::uint8_t {
    Took,   // some of what the player told, and there may be more
    Quiet,  // nothing to be had now (it is empty or resting, or its records are in)
    Ended,  // at its end
  };
  // Takes a bounded part of what the channel holds, or once its records are in (or while it
  // rests) looks only for its end.
  ChannelRead readChannel() noexcept;
  // Reads what the channel holds, as much as one read takes and the records want, and takes it;
  // what read() gave.
  ssize_t readSome() noexcept;
  std::size_t wantedBytes() const noexcept;
  // Whether the channel is at its end, whatever it still holds.
  bool channelEnded() const noexcept;
  // Whether the player's process has ended, without reaping it.
  bool playerHasEnded() const noexcept;

  // Tells the keeper to stop or continue the player's group (job control).
  void tellKeeper(char request) const noexcept;

  std::string player_;
  pid_t child_ = 0;  // the player's keeper
  int channel_ = -1;
  int endWatch_ = -1;  // an epoll set of the channel, ready at its end alone; while playing()
  int keeper_ = -1;    // the writing end of the keeper's pipe: closed, the keeper ends it all
  std::optional<std::chrono::steady_clock::time_point> restUntil_;  // the channel rests till then
  int notStarted_ = 0;  // the errno of the last start that failed
  bool killedFromOutside_ = false;
  bool childStatusIgnored_ = false;  // SIGCHLD was ignored before this player was made
  PlayerReports reports_;            // what the player of the song playing has told
  bool measuring_ = false;           // the player started measures songs, and plays none
  MeasureReports measured_;          // what the player measuring has told
};

}  // namespace melvane
