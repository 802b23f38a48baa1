// SPDX-License-Identifier: MIT
#include "playlist/playlist_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "host/host_io.h"
#include "support/prompt_run.h"
#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::PromptRun;
using testing::rowText;
using testing::ScriptedTerminal;
using testing::ScriptEnded;
using testing::TempDir;
using testing::WorkingDirectory;

// Runs the writer in the directory with the typed name; returns how it ended.
ProgramEnd::Way writeIn(const TempDir& dir, const PageGrid& grid, std::string_view typed,
                        const LoadedList& loaded = {}) {
  // The script holds this one answer. Only ProgramEnd is caught below, so when the writer asks a
  // second time, ScriptEnded goes through to the test.
  PromptRun run(dir.path(), {typed});
  try {
    writePlaylist(run.console, run.channel, grid, loaded);
  } catch (const ProgramEnd& end) {
    return end.way;
  }
}

// The name is padded to 14 columns and then repeated between stars, so a line has 14 + name + 2 +
// 2 bytes: 19 for B and 26 for LONGNAME. The cell tagged 0 leaves no line, not even an empty one.
TEST(PlaylistWriter, OneLinePerTaggedCellInPageRowColumnOrder) {
  auto grid = std::make_unique<PageGrid>();
  grid->at(1, 1, 1) = {"B", 1};
  grid->at(1, 2, 1) = {"UNTAGGED", 0};
  grid->at(1, 5, 23) = {"LONGNAME", 1};
  grid->at(2, 1, 1) = {"NEXT", 1};
  grid->at(10, 5, 23) = {"END", 1};  // the very last cell is walked too
  TempDir dir;
  EXPECT_EQ(writeIn(dir, *grid, "mylist.dat"), ProgramEnd::Way::Normal);
  const std::string expected =
      "B             *B*\r\n"         // 19 bytes
      "LONGNAME      *LONGNAME*\r\n"  // 26 bytes
      "NEXT          *NEXT*\r\n"
      "END           *END*\r\n";
  EXPECT_EQ(dir.read("MYLIST.DAT"), expected);
  // The typed name reaches the disk in capitals, and no second file may stand beside it under the
  // name as typed.
  EXPECT_FALSE(dir.exists("mylist.dat"));
}

// With no tagged cell the file is still written, so the old list must be gone and not merely left
// alone.
TEST(PlaylistWriter, NothingTaggedGivesAnEmptyFileReplacingTheOldOne) {
  auto grid = std::make_unique<PageGrid>();
  grid->at(1, 1, 1) = {"SONG", 0};
  TempDir dir;
  dir.write("OLD", "WALTZ         *WALTZ*\r\n");
  writeIn(dir, *grid, "old");  // no extension is added
  EXPECT_EQ(dir.read("OLD"), "");
}

TEST(PlaylistWriter, AMissingDirectoryIsPathNotFoundAndChangesNothing) {
  auto grid = std::make_unique<PageGrid>();
  grid->at(1, 1, 1) = {"SONG", 1};
  TempDir dir;
  dir.write("KEEP.DAT", "x");
  // The failure does not end the program: the name is asked for again, and the script ends.
  EXPECT_THROW(writeIn(dir, *grid, "nodir\\list.dat"), ScriptEnded);
  EXPECT_EQ(dir.read("KEEP.DAT"), "x");
  // Counts the directory's entries: KEEP.DAT alone, so the failed attempt left no file of its own
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A failed write asks again: the failure's message on the row below the answer, then the
// prompt, until a name works. The old file stays untouched and the new one leaves no trace.
class WriteRetry : public ::testing::Test {
 protected:
  // What the two tagged cells of the constructor give; a test finds these bytes in whichever file
  // was written at last.
  static constexpr std::string_view Written = "SONG          *SONG*\r\nTUNE          *TUNE*\r\n";

  WriteRetry() {
    grid_->at(1, 1, 1) = {"SONG", 1};
    grid_->at(1, 2, 1) = {"TUNE", 1};
    dir_.write("OLD.DAT", OldBytes);
  }

  // Answers the prompt with each name in turn; returns how the writer ended.
  ProgramEnd::Way answer(const std::vector<std::string>& names, HostIo io = HostIo::system()) {
    // Typed names carry no full path, so the working directory must be the test's own for as long
    // as the writer runs.
    const WorkingDirectory cwd(dir_.path());
    for (const std::string& name : names) {
      // Every answer is queued before the writer starts, because it does not come back between
      // prompts.
      terminal_.type(name);
      terminal_.type(characterKey(keycode::Enter));
    }
    const DosDrive drive;
    FileChannel channel(drive, io);
    try {
      writePlaylist(console_, channel, *grid_, {});
    } catch (const ProgramEnd& end) {
      return end.way;
    }
  }

  std::string row(int r) const { return rowText(console_.screen(), r); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no set order, so the names are sorted before a test compares them.
    std::sort(names.begin(), names.end());
    return names;
  }

  static constexpr std::string_view OldBytes = "OLD           *OLD*\r\n";
  TempDir dir_;
  std::unique_ptr<PageGrid> grid_ = std::make_unique<PageGrid>();
  ScriptedTerminal terminal_;
  // Holds on to terminal_, which therefore has to be declared, and so constructed, before it. Both
  // are members so that the rows can still be read after answer has returned.
  Console console_{terminal_};
};

// A row as rowText reads it back: trailing blanks removed.
std::string trimmed(std::string text) {
  // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the result is
  // empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The disk's calls, the first of one kind failing with an error.
HostIo failingOnce(bool fsync, int error) {
  HostIo io = HostIo::system();
  // Shared, not held by value: the calls are copied along with the HostIo, and all copies must
  // agree that the one failure has been spent.
  auto failed = std::make_shared<bool>(false);
  const auto failsNow = [failed, error] {
    // From the second call on the real function runs, which lets the next answer succeed on the
    // same HostIo.
    if (*failed) return false;
    *failed = true;
    // Set as a failing system call would, since the -1 returned by the wrappers does not say which
    // error it was.
    errno = error;
    return true;
  };
  if (fsync) {
    // The real call is copied into the lambda before io.fsync is replaced; reaching for io.fsync
    // inside it would find the wrapper itself.
    io.fsync = [failsNow, real = io.fsync](int fd) { return failsNow() ? -1 : real(fd); };
  } else {
    io.write = [failsNow, real = io.write](int fd, const void* data, std::size_t size) {
      return failsNow() ? ssize_t{-1} : real(fd, data, size);
    };
  }
  return io;
}

// Each case answers first with a name that fails, then with good.dat. The screen must show the
// prompt, the message and the prompt again on rows 1 to 3, the old file must keep its bytes, and
// only GOOD.DAT may be new.
TEST_F(WriteRetry, EachFailureKindGivesItsMessageAndTheNextAnswerWrites) {
  const struct {
    const char* what;
    const char* name;
    const char* message;
    // Empty where the name or the directory causes the failure by itself; the system's own calls
    // are used then.
    std::optional<HostIo> io;
    const char* directory;  // made before the run
    bool readOnlyOld;
  } cases[] = {
      {"missing directory", "nodir\\list.dat", "Path not found", {}, nullptr, false},
      {"missing directory, Linux slash", "nodir/list.dat", "Path not found", {}, nullptr, false},
      {"wildcard", "*.dat", "Bad file name", {}, nullptr, false},
      {"a character the rules refuse", "a+b.dat", "Bad file name", {}, nullptr, false},
      {"an extension begun by the 9th character",
       "playlists.dat",
       "Bad file name",
       {},
       nullptr,
       false},
      {"nothing typed", "", "Bad file name or number", {}, nullptr, false},
      {"another drive", "d:list.dat", "Device unavailable", {}, nullptr, false},
      {"a directory's name", "sub", "Path/File access error", {}, "SUB", false},
      {"a read-only file", "old.dat", "Path/File access error", {}, nullptr, true},
      {"disk full in write", "old.dat", "Disk full", failingOnce(false, ENOSPC), nullptr, false},
      {"I/O error in write", "old.dat", "Device I/O error", failingOnce(false, EIO), nullptr,
       false},
      {"I/O error in fsync", "old.dat", "Device I/O error", failingOnce(true, EIO), nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("OLD.DAT", OldBytes);
    // Made in capitals, as the typed "sub" is looked up, so that the name is found and turns out
    // to be a directory.
    if (c.directory != nullptr) std::filesystem::create_directory(dir.path() / c.directory);
    if (c.readOnlyOld) {
      std::filesystem::permissions(dir.path() / "OLD.DAT", std::filesystem::perms(0444));
    }
    // Counted after the case's directory is made, so it is 2 for that case and 1 for the others;
    // the run may add just one.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});

    PromptRun run(dir.path(), {c.name, "good.dat"}, c.io ? *c.io : HostIo::system());
    ProgramEnd::Way way{};
    try {
      writePlaylist(run.console, run.channel, *grid_, {});
    } catch (const ProgramEnd& end) {
      way = end.way;
    }
    EXPECT_EQ(way, ProgramEnd::Way::Normal);
    // rowText drops trailing blanks, so the expected row is trimmed too; this matters where
    // nothing was typed and the row ends with the prompt itself.
    EXPECT_EQ(rowText(run.console.screen(), 1), trimmed(std::string(SavePrompt) + c.name));
    EXPECT_EQ(rowText(run.console.screen(), 2), c.message);
    EXPECT_EQ(rowText(run.console.screen(), 3), std::string(SavePrompt) + "good.dat");
    EXPECT_EQ(run.console.printPosition(), (Position{4, 1}));
    EXPECT_EQ(dir.read("OLD.DAT"), OldBytes);
    EXPECT_EQ(dir.read("GOOD.DAT"), Written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before + 1)
        << "a stray file";
  }
}

// The 30 refusals take two rows each, 60 in all; "a,b", the blank row, Redo from start and the
// last prompt make 64, and the print position goes to the 65th. That is screen row 24, so
// everything has moved up by 41: the last refused prompt, the 59th, is seen on row 18.
TEST_F(WriteRetry, AsksAsOftenAsNeededAndScrollsLikeTheFirstPrompt) {
  std::vector<std::string> names(30, "nodir\\x");
  names.emplace_back("a,b");  // more than one item: Redo from start
  names.emplace_back("old.dat");
  EXPECT_EQ(answer(names), ProgramEnd::Way::Normal);
  EXPECT_EQ(dir_.read("OLD.DAT"), Written);
  // Thirty failed attempts and one that worked leave a single file, so no attempt may leave a
  // working file behind.
  EXPECT_EQ(entries(), std::vector<std::string>{"OLD.DAT"});
  // The last rows of the scrolled screen: the refused line, a blank row, the new prompt.
  EXPECT_EQ(row(18), std::string(SavePrompt) + "nodir\\x");
  EXPECT_EQ(row(19), "Path not found");
  EXPECT_EQ(row(20), std::string(SavePrompt) + "a,b");
  EXPECT_EQ(row(21), "");
  EXPECT_EQ(row(22), "Redo from start");
  EXPECT_EQ(row(23), std::string(SavePrompt) + "old.dat");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(console_.printPosition(), (Position{24, 1}));
}

TEST_F(WriteRetry, TheMessageStandsBelowTheWholeAnswerWhereverEnterWasPressed) {
  // An answer of two rows, Enter pressed with the edit position at its start: at the top of the
  // screen, and on the last two rows, where the message scrolls the screen.
  const std::string longAnswer = "nodir/" + std::string(60, 'c');
  // Has to be longer than ScreenColumns and no longer than twice that, as the checks below split
  // it into exactly two rows.
  const std::string shown = std::string(SavePrompt) + longAnswer;
  // Eleven refusals fill rows 1 to 22, which puts the long answer on rows 23 and 24, the last two.
  for (const int failuresBefore : {0, 11}) {
    SCOPED_TRACE(failuresBefore);
    TempDir dir;
    ScriptedTerminal terminal;
    for (int i = 0; i < failuresBefore; ++i) terminal.type("nodir\\x\r");
    terminal.type(longAnswer);
    // Home takes the edit position back to the answer's first row. A message placed just below
    // that position would overwrite the answer's second row.
    terminal.type(extendedKey(scancode::Home));
    terminal.type(characterKey(keycode::Enter));
    terminal.type("good.dat\r");
    Console console(terminal);
    const DosDrive drive;
    FileChannel channel(drive, HostIo::system());
    {
      const WorkingDirectory cwd(dir.path());
      EXPECT_THROW(writePlaylist(console, channel, *grid_, {}), ProgramEnd);
    }
    // After 11 refusals the answer starts on the 23rd row written. The message and the next prompt
    // are the 25th and 26th, and the print position is then on the 27th; shown as row 24, that is
    // a scroll of 3, and 23 - 3 is 20.
    const int first = failuresBefore == 0 ? 1 : 20;  // the answer's first row at the end
    EXPECT_EQ(rowText(console.screen(), first), shown.substr(0, ScreenColumns));
    EXPECT_EQ(rowText(console.screen(), first + 1), shown.substr(ScreenColumns));
    EXPECT_EQ(rowText(console.screen(), first + 2), "Path not found");
    EXPECT_EQ(rowText(console.screen(), first + 3), std::string(SavePrompt) + "good.dat");
    EXPECT_EQ(console.printPosition(), (Position{first + 4, 1}));
    EXPECT_EQ(dir.read("GOOD.DAT"), Written);
  }
}

// Ctrl+C ends the program from a repeated prompt just as a key typed there would be read: *Break*
// follows the half-typed name directly, and that name is not used.
TEST_F(WriteRetry, CtrlCAtTheSecondPromptBreaksOffAndWritesNothing) {
  terminal_.type("nodir\\x");
  terminal_.type(characterKey(keycode::Enter));
  terminal_.type("half");
  terminal_.type(characterKey(keycode::CtrlC));
  // The keys were queued above, because Ctrl+C has to stand in for the Enter that answer would add
  // to a name.
  EXPECT_EQ(answer({}), ProgramEnd::Way::Break);
  EXPECT_EQ(row(2), "Path not found");
  EXPECT_EQ(row(3), std::string(SavePrompt) + "half*Break*");
  EXPECT_EQ(dir_.read("OLD.DAT"), OldBytes);
  EXPECT_EQ(entries(), std::vector<std::string>{"OLD.DAT"});
}

// The disk's calls, the directory's sync failing: the one that comes after the new file's.
HostIo directorySyncFails() {
  HostIo io = HostIo::system();
  // Counted across all copies of the HostIo, for the same reason as the flag in failingOnce.
  auto syncs = std::make_shared<int>(0);
  io.fsync = [syncs, real = io.fsync](int fd) {
    // The count goes up before it is compared: the first sync makes it 1 and is real, the second
    // makes it 2 and fails, as does each one after it.
    if (++*syncs < 2) return real(fd);
    errno = EIO;
    return -1;
  };
  return io;
}

// The same EIO in the new file's own sync leads to a message and another prompt. Here the file
// already bears its name, so asking again could leave two lists on the disk; the writer throws
// Failure instead.
TEST_F(WriteRetry, AFailureOnceTheNewFileHasItsNameEndsTheProgramWithTheNewFileInPlace) {
  // One name replaces a file and the other makes a new one; both must end alike.
  for (const char* name : {"old.dat", "new.dat"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write("OLD.DAT", OldBytes);
    ScriptedTerminal terminal;
    terminal.type(name);
    terminal.type(characterKey(keycode::Enter));
    terminal.type("good.dat");  // never asked for
    terminal.type(characterKey(keycode::Enter));
    Console console(terminal);
    const DosDrive drive;
    FileChannel channel(drive, directorySyncFails());
    // Stays 0 if no Failure is thrown, which the check for 57 then reports.
    int failure = 0;
    {
      const WorkingDirectory cwd(dir.path());
      try {
        writePlaylist(console, channel, *grid_, {});
      } catch (const Failure& ended) {
        failure = ended.number();
      }
    }
    EXPECT_EQ(failure, 57);
    EXPECT_EQ(rowText(console.screen(), 2), "") << "no message, no second prompt";
    const std::string file = std::string(name) == "old.dat" ? "OLD.DAT" : "NEW.DAT";
    // The new bytes stay although the call failed: the old list is not put back.
    EXPECT_EQ(dir.read(file), Written);
    EXPECT_FALSE(dir.exists("GOOD.DAT"));
  }
}

}  // namespace
}  // namespace melvane
