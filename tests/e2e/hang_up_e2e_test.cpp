// SPDX-License-Identifier: MIT
// The terminal hung up under the program: it ends at once, killed by SIGHUP, and writes nothing.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/job_control.h"
#include "harness/keys.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

struct HangUpCase {
  const char* name;
  bool atPrompt;
  // SIGHUP ignored from the start, as under nohup: only the terminal itself tells.
  bool nohup;
};

void PrintTo(const HangUpCase& hangUp, std::ostream* out) {
  *out << hangUp.name;
}

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUp, EndsAtOnceKilledBySighupAndWritesNothing) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  directory.write("OLD.DAT", playlistLine("SONG0003"));
  const auto before = filesIn(directory.path());
  const StartOptions options = startIn(directory.path());
  PtySession session(GetParam().nohup ? asJob(options, true) : options);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  if (GetParam().atPrompt) {
    session.send(std::string(keys::kSpace) + std::string(keys::kEnter) + "old.dat");
    ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "old.dat"));
  }

  session.hangUp();
  EXPECT_EQ(session.waitForExit(3s), ExitStatus::killedBy(SIGHUP));
  // A program that spun on the dead terminal would have used up the processor meanwhile.
  EXPECT_LT(session.cpuTime(), 1s) << "processor time used in all";
  EXPECT_EQ(filesIn(directory.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Where, HangUp,
                         ::testing::Values(HangUpCase{"Browser", false, false},
                                           HangUpCase{"Prompt", true, false},
                                           HangUpCase{"BrowserUnderNohup", false, true},
                                           HangUpCase{"PromptUnderNohup", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
