// SPDX-License-Identifier: MIT
#include "sound/play_status.h"

#include <gtest/gtest.h>

#include <string>

namespace melvane {
namespace {

// A status with the row text expected for the song WALTZ, and whether the bell goes with it.
struct LineCase {
  PlayStatus status;
  const char* line;
  bool bell;
};

// The four refusals ring the bell, while playing and finishing do not. A finished song leaves the
// row empty.
TEST(PlayStatus, RowTwentyFourTexts) {
  const LineCase cases[] = {
      {PlayStatus::Playing, "Playing WALTZ  (p stops)", false},
      {PlayStatus::Finished, "", false},
      {PlayStatus::NotPlayable, "Cannot play WALTZ: not a playable ROL song", true},
      {PlayStatus::NoBank, "Cannot play WALTZ: no instrument bank (STANDARD.BNK)", true},
      {PlayStatus::NoDevice, "Cannot play WALTZ: no sound device", true},
      {PlayStatus::NoSound, "Cannot play WALTZ: built without sound", true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(statusLine(c.status, "WALTZ"), c.line);
    EXPECT_EQ(ringsBell(c.status), c.bell);
  }
}

TEST(PlayStatus, ALongNameIsCutAndTheReasonKept) {
  // A hundred letters are more than the row holds. The line must come out exactly StatusWidth
  // long, with the cut made in the name: an N still stands right before the ending, which is
  // whole.
  const std::string name(100, 'N');
  for (const PlayStatus status : {PlayStatus::Playing, PlayStatus::NoBank}) {
    const std::string line = statusLine(status, name);
    EXPECT_EQ(line.size(), StatusWidth);
    EXPECT_TRUE(line.ends_with(
        status == PlayStatus::Playing ? "N  (p stops)" : "N: no instrument bank (STANDARD.BNK)"));
  }
}

}  // namespace
}  // namespace melvane
