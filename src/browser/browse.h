// SPDX-License-Identifier: MIT
// The browser: the cursor over the grid, its keys, tagging and paging.
#pragma once

#include "catalogue/page_grid.h"
#include "console/console.h"
#include "preview/song_preview.h"

namespace melvane {

struct Cursor {
  int column = 1;  // 1 to 5
  int row = 1;     // 1 to 23
  int page = 1;    // 1 to 10
  int screenColumn = 1;
};

// Returns after Enter with the screen cleared in 7 on 0; Esc ends the program without writing,
// and Ctrl+C (here, in the find line and in the help) ends it as SIGINT does.
// "p" plays the song under the cursor through the preview and "a" the tagged songs in turn, which
// rows 24 and 25 then speak for; the song is stopped before the browser is left.
void browse(Console& console, PageGrid& grid, SongPreview& preview);
// Without a preview: "p" does nothing.
void browse(Console& console, PageGrid& grid);

}  // namespace melvane
