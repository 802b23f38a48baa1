// SPDX-License-Identifier: MIT
// Nothing a player starts outlives the song or the program: the program copied beside a
// stand-in for its player that starts processes of its own, one that leaves the player's
// session and process group (setsid) and one that stays in the group, for a song played ("p")
// and for the tagged songs measured ("t"). However the program ends (Esc, SIGTERM, SIGKILL, which
// it never sees), the player, all it started and the keeper the program started it under are
// gone within a second of the program's end.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/job_control.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "support/song_fixtures.h"

namespace melvane::e2e {
namespace {

constexpr bool SoundBuiltIn = MELVANE_WITH_SOUND != 0;

struct StandIn {
  const char* name;
  // After "#!/bin/sh": notes each process it starts in "$notes/started" (its number, a line
  // each), then "ready", and waits.
  const char* script;
};

constexpr StandIn LeavesItsSession{
    "setsid",
    "notes=\"$STAND_IN_NOTES\"\n"
    "echo $$ >>\"$notes/started\"\n"
    "setsid sh -c 'echo $$ >>\"$STAND_IN_NOTES/started\"; : >\"$STAND_IN_NOTES/ready\";"
    " exec sleep 300' &\n"
    "wait\n"};

constexpr StandIn LeavesAGroupChild{"group",
                                    "notes=\"$STAND_IN_NOTES\"\n"
                                    "echo $$ >>\"$notes/started\"\n"
                                    "sleep 300 &\n"
                                    "echo $! >>\"$notes/started\"\n"
                                    ": >\"$notes/ready\"\n"
                                    "wait\n"};

struct Ending {
  const char* name;
  int signal;  // 0: Esc
};

constexpr Ending Endings[] = {{"Esc", 0}, {"Sigterm", SIGTERM}, {"Sigkill", SIGKILL}};

struct ContainmentCase {
  StandIn standIn;
  const char* key;  // "p" plays the song under the cursor, "t" measures it tagged
  Ending ending;
};

void PrintTo(const ContainmentCase& c, std::ostream* out) {
  *out << c.standIn.name << ' ' << c.key << ' ' << c.ending.name;
}

std::vector<ContainmentCase> allCases() {
  std::vector<ContainmentCase> cases;
  for (const StandIn& standIn : {LeavesItsSession, LeavesAGroupChild}) {
    for (const char* key : {"p", "t"}) {
      for (const Ending& ending : Endings) cases.push_back({standIn, key, ending});
    }
  }
  return cases;
}

class Containment : public ::testing::TestWithParam<ContainmentCase> {
 protected:
  void SetUp() override {
    if (!SoundBuiltIn) GTEST_SKIP() << "built without sound";
    // What the program leaves when it is killed comes to this process, to be seen and reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    songs_.writeSongFiles(3);
    songs_.write("SONG0001.ROL", testing::shortSong());
    songs_.write("STANDARD.BNK", testing::instrumentBank());
    program_ = elsewhere_.path() / "bin" / "melvane";
    std::filesystem::create_directories(program_.parent_path());
    std::filesystem::copy_file(MELVANE_BINARY, program_);
    const std::filesystem::path player = elsewhere_.write(
        "bin/melvane-player", "#!/bin/sh\n" + std::string(GetParam().standIn.script));
    std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  }

  void TearDown() override {
    for (const pid_t pid : started()) {
      if (!processGone(pid)) ::kill(pid, SIGKILL);
    }
    reapOrphans();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  StartOptions options() const {
    StartOptions options = startIn(songs_.path());
    options.program = program_;
    options.environment.emplace_back("STAND_IN_NOTES", notes_.path().string());
    return options;
  }

  // The processes the stand-in noted: itself and what it started.
  std::vector<pid_t> started() const {
    std::vector<pid_t> pids;
    if (!notes_.exists("started")) return pids;
    std::istringstream lines(notes_.read("started"));
    for (pid_t pid = 0; lines >> pid;) pids.push_back(pid);
    return pids;
  }

  // Reaps whatever came to this process and has ended (the keeper of a program killed).
  static void reapOrphans() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // Whether every process of `pids` is gone within the time, reaping what comes here.
  static ::testing::AssertionResult goneWithin(const std::vector<pid_t>& pids,
                                               std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
      reapOrphans();
      std::vector<pid_t> left;
      for (const pid_t pid : pids) {
        if (!processGone(pid)) left.push_back(pid);
      }
      if (left.empty()) return ::testing::AssertionSuccess();
      if (std::chrono::steady_clock::now() > deadline) {
        auto failure = ::testing::AssertionFailure() << "left:";
        for (const pid_t pid : left) failure << ' ' << pid << " (" << stateOf(pid) << ")";
        return failure;
      }
      ::usleep(5'000);
    }
  }

  ScratchDirectory songs_;
  ScratchDirectory elsewhere_;
  ScratchDirectory notes_;
  std::filesystem::path program_;
};

TEST_P(Containment, NothingThePlayerStartedOutlivesTheProgram) {
  const ContainmentCase& c = GetParam();
  PtySession session(options());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  if (std::string_view(c.key) == "t") session.send(" " + std::string(keys::kLeft));
  session.send(c.key);
  ASSERT_TRUE(session.waitFor([&] { return notes_.exists("ready"); }, kDefaultTimeout,
                              "the stand-in's processes started"));
  const std::vector<pid_t> pids = started();
  ASSERT_EQ(pids.size(), 2U) << "the stand-in and its child";
  const pid_t keeper = childOf(session.pid());
  ASSERT_NE(keeper, 0);
  if (c.ending.signal == 0) {
    session.send(keys::kEsc);
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  } else {
    session.signal(c.ending.signal);
    EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(c.ending.signal));
  }
  std::vector<pid_t> all = pids;
  all.push_back(keeper);
  EXPECT_TRUE(goneWithin(all, std::chrono::seconds(1)));
}

INSTANTIATE_TEST_SUITE_P(StandIns, Containment, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                           return std::string(info.param.standIn.name) + "_" + info.param.key +
                                  "_" + info.param.ending.name;
                         });

}  // namespace
}  // namespace melvane::e2e
