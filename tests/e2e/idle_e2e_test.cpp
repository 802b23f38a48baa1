// SPDX-License-Identifier: MIT
// Waiting for a key, the program does not wake at all: no wake-up and no processor time while
// nothing happens, wherever it waits.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"

namespace melvane::e2e {
namespace {

// How often the process has gone to sleep and how much processor time it has used: both stay
// as they are while it sleeps on, and change with every wake-up.
struct Activity {
  long sleeps = 0;
  long ticks = 0;
  bool operator==(const Activity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Activity& activity) {
  return out << activity.sleeps << " sleeps, " << activity.ticks << " ticks";
}

Activity activityOf(pid_t pid) {
  Activity activity;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) {
      activity.sleeps = std::stol(line.substr(line.find(':') + 1));
    }
  }
  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(statFile), {}};
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  // After the name: state and eleven more fields, then user and system time.
  for (int i = 0; i < 12; ++i) fields >> field;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  activity.ticks = user + system;
  return activity;
}

struct IdleCase {
  const char* name;
  bool load;            // with /r, which asks for a playlist first
  const char* keys;     // typed once the program has started
  const char* showing;  // what the screen shows once the program waits
};

void PrintTo(const IdleCase& c, std::ostream* out) {
  *out << c.name;
}

class Idle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(Idle, NothingHappensWhileNoKeyComes) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(startIn(directory.path(), GetParam().load ? std::vector<std::string>{"/r"}
                                                               : std::vector<std::string>{}));
  ASSERT_TRUE(session.waitForRowText(1, GetParam().load ? "Enter the filename" : "SONG0001"));
  session.send(GetParam().keys);
  ASSERT_TRUE(session.waitForText(GetParam().showing));
  // Settled: the screen drawn, the report's short pause over.
  session.pump(300ms);
  const Activity before = activityOf(session.pid());
  // Longer than a second: a key wait that woke once a second to look around would show.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(activityOf(session.pid()), before);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, Idle,
    ::testing::Values(IdleCase{"AtTheLoadersPrompt", true, "", "Enter the filename to load"},
                      IdleCase{"InTheBrowser", false, "", "SONG0001"},
                      IdleCase{"AtTheHelpScreen", false, "?", "Melvane"},
                      IdleCase{"AtTheWritersPrompt", false, "\r", "Enter the filename (i.e."},
                      IdleCase{"AtTheReportsKeyWait", true, "missing.dat\r", "Hit any key"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
