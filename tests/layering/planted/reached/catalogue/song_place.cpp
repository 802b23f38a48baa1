// SPDX-License-Identifier: MIT
// Planted: a catalogue file that names only its own header, and so comes to see the host.
#include "catalogue/song_place.h"
