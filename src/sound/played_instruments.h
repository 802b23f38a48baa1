// SPDX-License-Identifier: MIT
// Which of a song's instruments sound: a voice may name an instrument and never play a note with
// it, and an instrument the bank lacks makes the song sound wrong only where a note is played
// with it. Worked out from the song's voices as AdPlug's ROL player walks them, tick by tick.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace melvane {

// The instruments that some voice of the song plays at least one note with, each once (letters
// in either case being one name, as the player takes them), voice by voice. A voice's instrument
// changes at the ticks its instrument events name (one a tick, in the song's order, each on the
// first tick of its time from the one before on, and only while the voice has notes left); a note
// (not a rest) plays with the instrument in force on the tick it begins and with each one the voice
// changes to while it lasts. A note that begins after the song's end plays with none. Nothing for
// bytes the player could not load whole (they run out before the last voice).
std::vector<std::string> instrumentsPlayed(std::string_view song);

}  // namespace melvane
