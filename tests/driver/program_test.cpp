// SPDX-License-Identifier: MIT
#include "driver/program.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/help_and_version.h"
#include "driver/session.h"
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
constexpr Key CtrlC = characterKey(keycode::CtrlC);
constexpr Key CtrlZ = characterKey(keycode::CtrlZ);
constexpr Key Right = extendedKey(scancode::Right);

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

// What a key script holds: characters, a key each, or one key.
struct Typed {
  Typed(const char* characters) : characters(characters) {}  // NOLINT: reads as the script
  Typed(Key key) : key(key) {}                               // NOLINT: reads as the script
  std::string_view characters;
  std::optional<Key> key;
};

using Files = std::map<std::string, std::string>;

// Every file of the directory with its bytes.
Files filesIn(const TempDir& dir) {
  Files files;
  for (const std::string& name : testing::entriesOf(dir.path())) files[name] = dir.read(name);
  return files;
}

// A whole run in-process: the scripted keys, then a look at the screen it left.
struct Session {
  ScriptedTerminal terminal;
  Outcome outcome;
  Screen screen;

  std::string row(int r) const { return testing::rowText(screen, r); }
};

void runIn(const TempDir& dir, Session& run, std::vector<std::string> arguments = {}) {
  const WorkingDirectory cwd(dir.path());
  RecordingTerminal terminal(run.terminal, run.screen);
  run.outcome = runSession(terminal, arguments, {true, true, {}});
}

struct Row {
  int row = 0;
  std::string text;
  bool start = false;  // the row only starts with the text
};

// One run of the whole program, from the files it finds and the keys it is given to how it
// ended, what the screen shows and what the directory holds afterwards.
struct WholeRun {
  const char* what = "";
  Files files = {};  // in the directory before the run
  std::vector<std::string> arguments = {};
  std::vector<Typed> keys = {};
  std::vector<Key> afterDiscard = {};  // typed at the fatal report's key wait
  int status = 0;
  std::vector<Row> rows = {};
  Files written = {};  // files the run makes or changes; every other one stays as it was
  int bells = 0;
  int suspends = 0;
  std::optional<Position> handedBackAt = {};
};

TEST(Program, EachRunEndsAsItShouldAndLeavesTheScreenAndTheFilesItShould) {
  const Files fiveSongs = {
      {"A.ROL", ""}, {"BB.ROL", ""}, {"CCC.ROL", ""}, {"DDDD.ROL", ""}, {"EEEEE.ROL", ""}};
  const WholeRun runs[] = {
      {.what = "no songs: reported on the first row with the bell",
       .rows = {{1, "ERROR!!!! NO ROL FILES FOUND!"}},
       .bells = 1,
       .handedBackAt = Position{2, 1}},
      {.what = "no songs after loading: the report stands below the answer",
       .files = {{"LIST.DAT", ""}},
       .arguments = {"/r"},
       .keys = {"list.dat", Enter},
       .rows = {{1, "Enter the filename to load (i.e.:MUSILAN.DAT): list.dat"},
                {2, "ERROR!!!! NO ROL FILES FOUND!"}},
       .bells = 1},
      {.what = "three tagged and the playlist written",
       .files = fiveSongs,
       // A, then on to BB; CCC; CCC, then DDDD; DDDD.
       .keys = {Space, Right, Space, Space, Enter, "mylist.dat", Enter},
       .rows = {{1, "Enter the filename (i.e.:MUSILAN.DAT): mylist.dat"}},
       .written = {{"MYLIST.DAT",
                    "A             *A*\r\nCCC           *CCC*\r\nDDDD          *DDDD*\r\n"}}},
      {.what = "a playlist loaded, edited and written back over itself",
       .files = {{"A.ROL", ""},
                 {"B.ROL", ""},
                 {"C.ROL", ""},
                 {"LIST.DAT", "A             *A*\r\nB             *B*\r\nGONE *GONE*\r\n"}},
       .arguments = {"/R", "."},  // the words join as /R. : the current directory
       // A untagged, C tagged.
       .keys = {"list.dat", Enter, Space, Right, Space, Enter, "list.dat", Enter},
       .written = {{"LIST.DAT", "B             *B*\r\nC             *C*\r\n"}}},
      {.what = "Esc writes nothing", .files = {{"A.ROL", ""}}, .keys = {Space, Esc}},
      {.what = "a missing playlist gets the fatal report",
       .files = {{"A.ROL", ""}},
       .arguments = {"/r"},
       .keys = {"nothere.dat", Enter},
       .afterDiscard = {characterKey('x')},
       .status = 255,
       .rows = {{3, "File not found in module MELVANE  at address ", true},
                {5, "Hit any key to return to system"}}},
      {.what = "Ctrl+C at the prompt breaks off with status 0 and writes nothing",
       .files = {{"A.ROL", ""}},
       .keys = {Enter, "half", CtrlC},
       .afterDiscard = {characterKey('x')},
       .rows = {{1, "Enter the filename (i.e.:MUSILAN.DAT): half*Break*"},
                {2, "Hit any key to return to system"}}},
      {.what = "the command help ends before the search",
       .arguments = {"/?"},
       .keys = {Enter},
       .rows = {{3, "This program will let you crea", true}, {17, ""}},
       .handedBackAt = Position{17, 1}},
      // Ctrl+Z where keys are polled stops the program; where a name is typed it is a character.
      {.what = "Ctrl+Z suspends in the browser and at the help's wait, but is typed at the prompt",
       .files = {{"A.ROL", ""}, {"B.ROL", ""}},
       // A tagged, on to B; the help stays at its key wait and Enter closes it; a name with
       // Ctrl+Z in it is refused.
       .keys = {Space, CtrlZ, "?", CtrlZ, Enter, Enter, "x", CtrlZ, Enter, "y", Enter},
       .rows = {{1, std::string(SavePrompt) + "x\x1a"}, {2, "Bad file name"}},
       .written = {{"Y", "A             *A*\r\n"}},
       .suspends = 2},
      {.what = "Ctrl+Z at the command help keeps it shown",
       .arguments = {"/?"},
       .keys = {CtrlZ, Enter},
       .rows = {{16, "Any comment or the source code are also available from AUTHOR."}},
       .suspends = 1},
      // Alt with the cursor keys, as rxvt sends them, must not end the browser or move it.
      {.what = "Alt keys leave the browser where it was and ring the bell at the prompt",
       .files = {{"A.ROL", ""}, {"B.ROL", ""}, {"C.ROL", ""}},
       // A tagged, on to B; B tagged: the cursor stood on it still.
       .keys = {Space, extendedKey(scancode::AltUp), extendedKey(scancode::AltHome),
                extendedKey(scancode::AltDown), extendedKey(scancode::AltEsc),
                extendedKey(scancode::AltF1), Space, Enter, extendedKey(scancode::AltUp),
                extendedKey(scancode::AltHome), "l", Enter},
       .written = {{"L", "A             *A*\r\nB             *B*\r\n"}},
       .bells = 2},
  };
  for (const WholeRun& r : runs) {
    SCOPED_TRACE(r.what);
    TempDir dir;
    for (const auto& [name, bytes] : r.files) dir.write(name, bytes);
    Session run;
    for (const Typed& typed : r.keys) {
      if (typed.key) {
        run.terminal.type(*typed.key);
      } else {
        run.terminal.type(typed.characters);
      }
    }
    for (const Key key : r.afterDiscard) run.terminal.typeAfterDiscard(key);
    runIn(dir, run, r.arguments);

    EXPECT_EQ(run.outcome.status, r.status);
    for (const Row& row : r.rows) {
      const std::string shown = run.row(row.row);
      EXPECT_EQ(row.start ? shown.substr(0, row.text.size()) : shown, row.text) << row.row;
    }
    Files expected = r.files;
    for (const auto& [name, bytes] : r.written) expected[name] = bytes;
    EXPECT_EQ(filesIn(dir), expected);
    EXPECT_EQ(run.terminal.keysLeft(), 0U) << "every key is read";
    EXPECT_EQ(run.terminal.bells, r.bells);
    EXPECT_EQ(run.terminal.suspends, r.suspends);
    if (r.handedBackAt) {
      EXPECT_EQ(run.terminal.handedBackAt, *r.handedBackAt);
    }
  }
}

TEST(Program, PlainHelpIsTheLinesTheHelpScreenShows) {
  TempDir dir;
  Session run;
  run.terminal.type(Enter);
  runIn(dir, run, {"/?"});
  std::string shown;
  for (int r = 1; r <= 16; ++r) shown += run.row(r) + "\n";
  // The usage after the screen's lines is --help's alone.
  std::string plain = plainCommandHelp();
  plain.erase(plain.find("\n\nUsage: ") + 1);
  // The screen's rows are read back without their trailing blanks.
  for (std::size_t at; (at = plain.find(" \n")) != std::string::npos;) plain.erase(at, 1);
  EXPECT_EQ(shown, plain);
}

}  // namespace
}  // namespace melvane
