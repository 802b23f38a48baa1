// SPDX-License-Identifier: MIT
// Planted: a catalogue header that includes the leaking one.
#pragma once

#include "files/song_path.h"
