// SPDX-License-Identifier: MIT
// Signals: every one whose default is to end the process ends the program by it, with the
// terminal given back and no file touched; so does a crash signal; SIGPIPE and SIGXFSZ only
// let the error they stand for come back; and a signal while the playlist is written ends the
// program once the writing is done.
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

struct NamedSignal {
  std::string name;
  int number;
};

// Every signal whose default action ends the process and that a program may catch.
std::vector<NamedSignal> endingSignals() {
  return {{"TERM", SIGTERM},  {"HUP", SIGHUP},   {"INT", SIGINT},       {"QUIT", SIGQUIT},
          {"USR1", SIGUSR1},  {"USR2", SIGUSR2}, {"ALRM", SIGALRM},     {"VTALRM", SIGVTALRM},
          {"PROF", SIGPROF},  {"XCPU", SIGXCPU}, {"POLL", SIGPOLL},     {"PWR", SIGPWR},
          {"SYS", SIGSYS},    {"TRAP", SIGTRAP}, {"STKFLT", SIGSTKFLT}, {"RTMIN", SIGRTMIN},
          {"RTMAX", SIGRTMAX}};
}

std::vector<NamedSignal> crashSignals() {
  return {{"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"ILL", SIGILL}, {"FPE", SIGFPE}, {"ABRT", SIGABRT}};
}

struct SignalCase {
  NamedSignal signal;
  bool atPrompt;  // else in the browser
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << "SIG" << c.signal.name << (c.atPrompt ? " at the prompt" : " in the browser");
}

std::vector<SignalCase> casesOf(const std::vector<NamedSignal>& signals) {
  std::vector<SignalCase> cases;
  for (const NamedSignal& signal : signals) {
    cases.push_back({signal, false});
    cases.push_back({signal, true});
  }
  return cases;
}

std::string nameOf(const ::testing::TestParamInfo<SignalCase>& info) {
  return info.param.signal.name + (info.param.atPrompt ? "AtThePrompt" : "InTheBrowser");
}

class TerminatingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TerminatingSignal, EndsTheProgramByItWithTheTerminalGivenBackAndNoFileTouched) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  directory.write("OLD.DAT", playlistLine("SONG0003"));
  const auto before = filesIn(directory.path());
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  if (GetParam().atPrompt) {
    session.send(std::string(keys::kSpace) + std::string(keys::kEnter) + "old.dat");
    ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "old.dat"));
  }
  ASSERT_FALSE(session.modesRestored()) << "raw mode while the program runs";

  session.signal(GetParam().signal.number);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(GetParam().signal.number));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(filesIn(directory.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Ending, TerminatingSignal, ::testing::ValuesIn(casesOf(endingSignals())),
                         nameOf);
// Sent by another process, a crash signal is no fault of the program's: its default action.
INSTANTIATE_TEST_SUITE_P(Crash, TerminatingSignal, ::testing::ValuesIn(casesOf(crashSignals())),
                         nameOf);

// SIGPIPE and SIGXFSZ stand for errors that come back where they arise; sent alone they
// change nothing.
TEST(ErrorSignals, SentAloneTheyAreIgnored) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.signal(SIGPIPE);
  session.signal(SIGXFSZ);
  session.send(keys::kRight);
  constexpr int kBlue = 4;  // the cursor's background
  ASSERT_TRUE(session.waitFor([&] { return session.screen().cell(1, 15).background == kBlue; },
                              kDefaultTimeout, "the cursor on the second song"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
}

TEST(ErrorSignals, AReportToAClosedPipeIsLostButTheProgramEndsAsAfterAReport) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  StartOptions options = startIn(directory.path(), {"/r"});
  options.standardOutputClosedPipe = true;  // melvane /r | true, true long gone
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
  session.send("missing.dat" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(255));
  EXPECT_TRUE(session.terminalGivenBack());
}

TEST(ErrorSignals, AFileSizeLimitIsADiskFullThatKeepsTheOldPlaylist) {
  ScratchDirectory directory;
  directory.writeSongFiles(100);
  directory.write("OLD.DAT", playlistLine("SONG0003"));
  const auto before = filesIn(directory.path());
  StartOptions options = startIn(directory.path());
  options.fileSizeLimit = 1024;  // ulimit -f 1; the playlist of 100 songs is 2,600 bytes
  PtySession session(options);
  ASSERT_TRUE(writePlaylist(session, 100, "old.dat"));
  EXPECT_TRUE(session.waitForText("Disk full"));
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(filesIn(directory.path()), before) << "the old playlist intact and no stray file";
}

// ---------------------------------------------------------------------------------------------
// A signal while the playlist is written.

struct WriteSignalCase {
  const char* name;
  int signal;
  const char* after;  // the file step after which it comes (see shim/fault_shim.cpp)
  bool replacing;     // an old playlist is there, else the playlist is new
};

void PrintTo(const WriteSignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SignalWhileWriting : public ::testing::TestWithParam<WriteSignalCase> {};

TEST_P(SignalWhileWriting, EndsTheProgramByItOnceThePlaylistIsWritten) {
  const WriteSignalCase& c = GetParam();
  ScratchDirectory directory;
  ScratchDirectory elsewhere;
  directory.writeSongFiles(40);
  if (c.replacing) directory.write("LIST.DAT", playlistLine("SONG0040"));
  auto expected = filesIn(directory.path());
  expected["LIST.DAT"] = playlistOfFirstSongs(30);  // more than one buffer of lines
  const fs::path songs = fs::canonical(directory.path());
  const fs::path steps = elsewhere.path() / "steps";
  PtySession session(withFaults(startIn(songs), {{"FAULT_SHIM_STEP_DIR", songs.string()},
                                                 {"FAULT_SHIM_STEP_LOG", steps.string()},
                                                 {"FAULT_SHIM_SIGNAL_AT", c.after},
                                                 {"FAULT_SHIM_SIGNAL", std::to_string(c.signal)}}));
  ASSERT_TRUE(writePlaylist(session, 30, "list.dat"));
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(c.signal));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(filesIn(songs), expected);
  EXPECT_NE(readFile(steps).find(std::string(" ") + c.after + " "), std::string::npos)
      << "the signal came while the playlist was written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalWhileWriting,
    ::testing::Values(WriteSignalCase{"TermAfterTheFirstWrite", SIGTERM, "write", true},
                      WriteSignalCase{"HupAfterTheSync", SIGHUP, "fsync", true},
                      WriteSignalCase{"IntAfterTheRename", SIGINT, "rename", true},
                      WriteSignalCase{"Usr1AfterTheFirstWriteOfANewOne", SIGUSR1, "write", false},
                      WriteSignalCase{"QuitAfterANewOneIsNamed", SIGQUIT, "linkat", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
