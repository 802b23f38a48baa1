// SPDX-License-Identifier: MIT
#include "harness/picture.h"

#include <string>

namespace melvane::e2e {

// Freezes what an emulated screen shows so that it can be compared later. Picture::of() copies the
// cells row by row along with the cursor, samePicture() reports the first difference between two
// such copies, and shownOverOther() makes a copy from raw output by replaying it on an emulator of
// its own. The replay starts from a full screen, so a redraw that relies on what was there before
// gives itself away.
Picture Picture::of(const ScreenEmulator& screen) {
  Picture picture;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.cols(); ++col) picture.cells.push_back(screen.cell(row, col));
  }
  picture.cursorVisible = screen.cursorVisible();
  picture.cursor = screen.cursor();
  picture.shape = screen.cursorShape();
  return picture;
}

::testing::AssertionResult samePicture(const Picture& expected, const Picture& actual) {
  if (expected.cells.size() != actual.cells.size()) {
    return ::testing::AssertionFailure() << "screens of different sizes";
  }
  for (std::size_t i = 0; i < expected.cells.size(); ++i) {
    const Cell& a = expected.cells[i];
    const Cell& b = actual.cells[i];
    if (a.character != b.character || a.foreground != b.foreground ||
        a.background != b.background || a.blink != b.blink) {
      // The index runs along rows of 80 cells, so index 83 is reported as row 2, col 4.
      return ::testing::AssertionFailure()
             << "row " << i / 80 + 1 << ", col " << i % 80 + 1 << " shows U+" << std::hex
             << static_cast<unsigned>(b.character) << std::dec << " " << b.foreground << " on "
             << b.background << " instead of U+" << std::hex << static_cast<unsigned>(a.character)
             << std::dec << " " << a.foreground << " on " << a.background;
    }
  }
  if (expected.cursorVisible != actual.cursorVisible) {
    return ::testing::AssertionFailure() << "the cursor's visibility differs";
  }
  // Where a hidden cursor stands, and its shape, cannot be seen and so do not count.
  if (expected.cursorVisible &&
      (expected.cursor != actual.cursor || expected.shape != actual.shape)) {
    return ::testing::AssertionFailure() << "the cursor is at " << actual.cursor << " instead of "
                                         << expected.cursor << " or of another shape";
  }
  return ::testing::AssertionSuccess();
}

Picture shownOverOther(std::string_view bytes) {
  ScreenEmulator replay(25, 80);
  // The filling leaves the cursor on the last row, so the replayed bytes must place it themselves.
  replay.preload(std::string(25 * 80, '#'));
  replay.feed(bytes);
  return Picture::of(replay);
}

}  // namespace melvane::e2e
