// SPDX-License-Identifier: MIT
// How a song the player was given stands: what the player tells of it, by its channel and its
// end. The words the program shows for each are the preview's.
#pragma once

namespace melvane {

enum class PlayStatus {
  Playing,
  Finished,     // played to its end
  NotPlayable,  // not a ROL song AdPlug can load, or the player died on it
  NoBank,       // no instrument bank beside the song
  NoDevice,     // ALSA's default device could not be opened or failed
  NoSound,      // this build has no sound
  // No process or descriptor to be had for the player (the system's reason comes with it): no
  // song is at fault, and the next may well play.
  CannotStart,
};

}  // namespace melvane
