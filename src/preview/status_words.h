// SPDX-License-Identifier: MIT
// The words row 24 gives the song preview: all the preview's texts are here.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "preview/run_order.h"
#include "sound/play_status.h"
#include "sound/player_report.h"

namespace melvane {

// Row 24's text is lead + the song's name + tail.
struct StatusWording {
  std::string_view lead;
  std::string_view tail;
};

inline constexpr StatusWording PlayingWording{"Playing ", "  (p stops)"};
inline constexpr StatusWording NotPlayableWording{"Cannot play ", ": not a playable ROL song"};
inline constexpr StatusWording NoBankWording{"Cannot play ", ": no instrument bank (STANDARD.BNK)"};
inline constexpr StatusWording NoDeviceWording{"Cannot play ", ": no sound device"};
inline constexpr StatusWording NoSoundWording{"Cannot play ", ": built without sound"};
// The system's reason follows the tail.
inline constexpr StatusWording CannotStartWording{"Cannot play ", ": cannot start the player: "};

// The status line has the last column of row 24 to spare.
inline constexpr std::size_t StatusWidth = 79;

// Row 24's text for the song called `name` in that status, at most StatusWidth characters (a
// name too long is cut); empty for Finished, which leaves the row to the browser. `reason`: the
// system's, for CannotStart (cut to leave a DOS name its room).
std::string statusLine(PlayStatus status, std::string_view name, std::string_view reason = {});

// Row 24's text while the song called `name` plays: how far it has played and, once known, how
// long it is, "Playing WALTZ  0:07 / 1:25  (p stops)", and in a run of the tagged songs its
// place among them, "Playing WALTZ  0:07 / 1:25  (2 of 5, p stops)"; a name too long is cut.
std::string playingLine(std::string_view name, std::chrono::seconds played,
                        std::optional<std::chrono::seconds> length,
                        std::optional<RunPlace> place = std::nullopt);

// Row 25's text for the instruments the bank lacks, "Not in the bank: PIANO1, SNARE", within
// LackingWidth characters: as many names as fit, and then "and N more". A name's bytes are kept
// as they are, control bytes too: the screen shows each as its glyph, as it shows a song's name.
// Empty when it lacks none.
inline constexpr std::size_t LackingWidth = 80;
std::string lackingLine(const MissingInstruments& missing);

// Row 24's answer to "t": how long the tagged songs play in all, "5 songs tagged, 3:41 in all"
// (H:MM:SS from an hour on), with ", 2 cannot be played" for those whose length is not known
// (`unknown` of them); "No song tagged" with none.
std::string taggedLengthLine(std::size_t tagged, std::chrono::milliseconds total,
                             std::size_t unknown);

// Row 24 while the tagged songs' lengths are being found: "Measuring 12 of 40 songs".
std::string measuringLine(std::size_t found, std::size_t of);

// Whether the status is a refusal, which the bell goes with.
bool ringsBell(PlayStatus status) noexcept;

}  // namespace melvane
