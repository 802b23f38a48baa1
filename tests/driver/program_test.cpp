// SPDX-License-Identifier: MIT
#include "driver/program.h"

#include <gtest/gtest.h>

#include "driver/help_and_version.h"
#include "playlist/playlist_writer.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;
using testing::TempDir;
using testing::WorkingDirectory;

constexpr Key Enter = characterKey(keycode::Enter);
constexpr Key Esc = characterKey(keycode::Esc);
constexpr Key Space = characterKey(keycode::Space);

// A whole run in-process: the scripted keys, then a look at the screen it left.
struct Session {
  ScriptedTerminal terminal;
  Outcome outcome;
  Screen screen;

  std::string row(int r) const { return testing::rowText(screen, r); }
};

// Keeps the last screen shown, for the test to read after the session.
class RecordingTerminal : public Terminal {
 public:
  explicit RecordingTerminal(ScriptedTerminal& script, Screen& screen)
      : script_(script), screen_(screen) {}
  void show(const Screen& screen, const VisibleCursor& cursor) override {
    screen_ = screen;
    script_.show(screen, cursor);
  }
  void bell() override { script_.bell(); }
  std::optional<Key> takeKey() override { return script_.takeKey(); }
  Woken await(const Watch& watch) override { return script_.await(watch); }
  void discardKeys() override { script_.discardKeys(); }
  void pause(std::chrono::milliseconds d) override { script_.pause(d); }
  void suspend() override { script_.suspend(); }
  void setJobStopHook(JobStopHook* hook) noexcept override { script_.setJobStopHook(hook); }
  void handBack(const Screen& screen, Position at) override {
    screen_ = screen;
    script_.handBack(screen, at);
  }

 private:
  ScriptedTerminal& script_;
  Screen& screen_;
};

void runIn(const TempDir& dir, Session& run, std::vector<std::string> arguments = {}) {
  const WorkingDirectory cwd(dir.path());
  RecordingTerminal terminal(run.terminal, run.screen);
  run.outcome = runSession(terminal, arguments, {true, true, {}});
}

TEST(Program, NoSongsIsReportedOnTheFirstRowWithTheBell) {
  TempDir dir;
  Session run;
  runIn(dir, run);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.row(1), "ERROR!!!! NO ROL FILES FOUND!");
  EXPECT_EQ(run.terminal.bells, 1);
  EXPECT_EQ(run.terminal.handedBackAt, (Position{2, 1}));
}

TEST(Program, NoSongsAfterLoadingStandsBelowTheAnswer) {
  TempDir dir;
  dir.write("LIST.DAT");
  Session run;
  run.terminal.type("list.dat");
  run.terminal.type(Enter);
  runIn(dir, run, {"/r"});
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.row(1), "Enter the filename to load (i.e.:MUSILAN.DAT): list.dat");
  EXPECT_EQ(run.row(2), "ERROR!!!! NO ROL FILES FOUND!");
}

TEST(Program, TagThreeAndWriteThePlaylist) {
  TempDir dir;
  for (const char* name : {"A.ROL", "BB.ROL", "CCC.ROL", "DDDD.ROL", "EEEEE.ROL"}) dir.write(name);
  Session run;
  run.terminal.type(Space);                         // A, then on to BB
  run.terminal.type(extendedKey(scancode::Right));  // CCC
  run.terminal.type(Space);                         // CCC, then DDDD
  run.terminal.type(Space);                         // DDDD
  run.terminal.type(Enter);
  run.terminal.type("mylist.dat");
  run.terminal.type(Enter);
  runIn(dir, run);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(dir.read("MYLIST.DAT"),
            "A             *A*\r\nCCC           *CCC*\r\nDDDD          *DDDD*\r\n");
  EXPECT_EQ(run.row(1), "Enter the filename (i.e.:MUSILAN.DAT): mylist.dat");
}

TEST(Program, LoadEditAndWriteBackOverTheSameFile) {
  TempDir dir;
  for (const char* name : {"A.ROL", "B.ROL", "C.ROL"}) dir.write(name);
  dir.write("LIST.DAT", "A             *A*\r\nB             *B*\r\nGONE *GONE*\r\n");
  Session run;
  run.terminal.type("list.dat");
  run.terminal.type(Enter);
  run.terminal.type(Space);  // untag A
  run.terminal.type(extendedKey(scancode::Right));
  run.terminal.type(Space);  // tag C
  run.terminal.type(Enter);
  run.terminal.type("list.dat");
  run.terminal.type(Enter);
  runIn(dir, run, {"/R", "."});  // the words join as /R. : the current directory
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(dir.read("LIST.DAT"), "B             *B*\r\nC             *C*\r\n");
}

TEST(Program, EscWritesNothing) {
  TempDir dir;
  dir.write("A.ROL");
  Session run;
  run.terminal.type(Space);
  run.terminal.type(Esc);
  runIn(dir, run);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Program, AMissingPlaylistGetsTheFatalReport) {
  TempDir dir;
  dir.write("A.ROL");
  Session run;
  run.terminal.type("nothere.dat");
  run.terminal.type(Enter);
  run.terminal.typeAfterDiscard(characterKey('x'));
  runIn(dir, run, {"/r"});
  EXPECT_EQ(run.outcome.status, 255);
  EXPECT_TRUE(run.row(3).starts_with("File not found in module MELVANE  at address "))
      << run.row(3);
  EXPECT_EQ(run.row(5), "Hit any key to return to system");
}

TEST(Program, CtrlCAtThePromptBreaksOffWithStatusZero) {
  TempDir dir;
  dir.write("A.ROL");
  Session run;
  run.terminal.type(Enter);
  run.terminal.type("half");
  run.terminal.type(characterKey(keycode::CtrlC));
  run.terminal.typeAfterDiscard(characterKey('x'));
  runIn(dir, run);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.row(1), "Enter the filename (i.e.:MUSILAN.DAT): half*Break*");
  EXPECT_EQ(run.row(2), "Hit any key to return to system");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Program, CommandHelpEndsBeforeTheSearch) {
  TempDir dir;
  Session run;
  run.terminal.type(Enter);
  runIn(dir, run, {"/?"});
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.row(3).substr(0, 30), "This program will let you crea");
  EXPECT_EQ(run.row(17), "");
  EXPECT_EQ(run.terminal.handedBackAt, (Position{17, 1}));
}

TEST(Program, PlainHelpIsTheLinesTheHelpScreenShows) {
  TempDir dir;
  Session run;
  run.terminal.type(Enter);
  runIn(dir, run, {"/?"});
  std::string shown;
  for (int r = 1; r <= 16; ++r) shown += run.row(r) + "\n";
  std::string plain = plainCommandHelp();
  // The screen's rows are read back without their trailing blanks.
  for (std::size_t at; (at = plain.find(" \n")) != std::string::npos;) plain.erase(at, 1);
  EXPECT_EQ(shown, plain);
}

// Ctrl+Z where keys are polled stops the program; where a name is typed it is a character.
TEST(Program, CtrlZSuspendsInTheBrowserAndAtTheHelpWaitButIsTypedAtThePrompt) {
  TempDir dir;
  for (const char* name : {"A.ROL", "B.ROL"}) dir.write(name);
  constexpr Key CtrlZ = characterKey(keycode::CtrlZ);
  Session run;
  run.terminal.type(Space);  // tags A, on to B
  run.terminal.type(CtrlZ);
  run.terminal.type("?");
  run.terminal.type(CtrlZ);  // at the help's key wait: the help stays
  run.terminal.type(Enter);  // closes the help
  run.terminal.type(Enter);  // the prompt
  run.terminal.type("x");
  run.terminal.type(CtrlZ);  // typed: a name with it is refused
  run.terminal.type(Enter);
  run.terminal.type("y");
  run.terminal.type(Enter);
  runIn(dir, run);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.terminal.suspends, 2);
  EXPECT_EQ(run.row(1), std::string(SavePrompt) + "x\x1a");
  EXPECT_EQ(run.row(2), "Bad file name");
  EXPECT_EQ(dir.read("Y"), "A             *A*\r\n");
}

TEST(Program, CtrlZAtTheCommandHelpKeepsItShown) {
  TempDir dir;
  Session run;
  run.terminal.type(characterKey(keycode::CtrlZ));
  run.terminal.type(Enter);
  runIn(dir, run, {"/?"});
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.terminal.suspends, 1);
  EXPECT_EQ(run.terminal.keysLeft(), 0U);
  EXPECT_EQ(run.row(16), "Any comment or the source code are also available from AUTHOR.");
}

// Alt with the cursor keys, as rxvt sends them, must not end the browser or move it.
TEST(Program, AltKeysLeaveTheBrowserWhereItWasAndRingTheBellAtThePrompt) {
  TempDir dir;
  for (const char* name : {"A.ROL", "B.ROL", "C.ROL"}) dir.write(name);
  Session run;
  run.terminal.type(Space);  // tags A, on to B
  for (const std::uint8_t scan :
       {scancode::AltUp, scancode::AltHome, scancode::AltDown, scancode::AltEsc, scancode::AltF1}) {
    run.terminal.type(extendedKey(scan));
  }
  run.terminal.type(Space);  // tags B: the cursor stood on it still
  run.terminal.type(Enter);
  run.terminal.type(extendedKey(scancode::AltUp));
  run.terminal.type(extendedKey(scancode::AltHome));
  run.terminal.type("l");
  run.terminal.type(Enter);
  runIn(dir, run);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.terminal.bells, 2);
  EXPECT_EQ(dir.read("L"), "A             *A*\r\nB             *B*\r\n");
}

}  // namespace
}  // namespace melvane
