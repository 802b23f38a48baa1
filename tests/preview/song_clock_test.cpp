// SPDX-License-Identifier: MIT
// The time a song has played, on a clock the test moves: whole seconds from the start, the
// moment the next one comes, and the time stopped as a job left out.
#include "preview/song_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace melvane {
namespace {

using namespace std::chrono_literals;
using Time = SongClock::Time;

// What happens at a moment, counted in milliseconds from the start.
struct Step {
  enum What { Look, Pause, Resume, Restart } what;
  int at;
  long long played = 0;  // for Look: the seconds played then
  int next = 0;          // and when the next second comes
};

struct ClockCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(SongClock, CountsWholeSecondsOfSoundOnly) {
  const ClockCase cases[] = {
      {"whole seconds from the start",
       {{Step::Look, 0, 0, 1000},
        {Step::Look, 999, 0, 1000},
        {Step::Look, 1000, 1, 2000},
        {Step::Look, 61'500, 61, 62'000}}},
      {"the time stopped does not count",
       {{Step::Look, 1500, 1, 2000},
        {Step::Pause, 1700},
        {Step::Look, 5000, 1, 0},
        {Step::Resume, 11'700},
        {Step::Look, 11'700, 1, 12'000},
        {Step::Look, 12'000, 2, 13'000}}},
      {"each stop counts once, a second pause or resume changes nothing",
       {{Step::Pause, 500},
        {Step::Pause, 900},
        {Step::Resume, 2500},
        {Step::Resume, 4000},
        {Step::Look, 2999, 0, 3000},
        {Step::Look, 3000, 1, 4000},
        {Step::Pause, 3200},
        {Step::Resume, 3700},
        {Step::Look, 3700, 1, 4500}}},
      {"a new song counts from its own start, even after a stop",
       {{Step::Look, 5000, 5, 6000},
        {Step::Pause, 5100},
        {Step::Restart, 8000},
        {Step::Look, 8000, 0, 9000},
        {Step::Look, 10'000, 2, 11'000}}},
      {"a moment before the start is none played", {{Step::Look, -300, 0, 1000}}},
  };
  const Time start = Time() + 1000h;
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    SongClock clock;
    clock.start(start);
    for (const Step& step : c.steps) {
      const Time at = start + std::chrono::milliseconds(step.at);
      switch (step.what) {
        case Step::Look:
          EXPECT_EQ(clock.played(at).count(), step.played) << "at " << step.at << " ms";
          if (step.next != 0) {
            EXPECT_EQ(clock.nextSecond(at), start + std::chrono::milliseconds(step.next))
                << "at " << step.at << " ms";
          }
          break;
        case Step::Pause:
          clock.pause(at);
          break;
        case Step::Resume:
          clock.resume(at);
          break;
        case Step::Restart:
          clock.start(at);
          break;
      }
    }
  }
}

}  // namespace
}  // namespace melvane
