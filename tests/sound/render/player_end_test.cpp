// SPDX-License-Identifier: MIT
// The player's end as the program reads it from its keeper's: whose fault it was. Only where
// sound is built (the program's side of a build without sound has no player to end).
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>

#include "sound/play_status.h"
#include "sound/player_exit.h"

namespace melvane {
namespace {

// How the player's end reads, as its keeper passes it on: a signal the player raised itself (a
// fault, abort(), seccomp's refusal, its own limits) is the song's fault; any other was sent
// from outside; the keeper's failed fork is no song's fault either.
TEST(PlayerEnd, WhoEndedThePlayer) {
  const struct {
    const char* name;
    int waitStatus;
    PlayStatus status;
    bool fromOutside;
  } cases[] = {
      {"played to the end", 0, PlayStatus::Finished, false},
      {"the keeper could not fork", static_cast<int>(PlayerExit::CannotFork) << 8,
       PlayStatus::CannotStart, false},
      {"a sanitizer's report", 1 << 8, PlayStatus::NotPlayable, false},
      {"SIGSEGV", SIGSEGV, PlayStatus::NotPlayable, false},
      {"SIGABRT", SIGABRT, PlayStatus::NotPlayable, false},
      {"SIGSYS", SIGSYS, PlayStatus::NotPlayable, false},
      {"SIGXCPU", SIGXCPU, PlayStatus::NotPlayable, false},
      {"SIGKILL", SIGKILL, PlayStatus::NotPlayable, true},
      {"SIGTERM", SIGTERM, PlayStatus::NotPlayable, true},
      {"SIGHUP", SIGHUP, PlayStatus::NotPlayable, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusOfPlayer(c.waitStatus), c.status) << c.name;
    EXPECT_EQ(killedFromOutside(c.waitStatus), c.fromOutside) << c.name;
  }
}

}  // namespace
}  // namespace melvane
