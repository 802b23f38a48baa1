// SPDX-License-Identifier: MIT
// The program when the world around it goes wrong: stopped and continued, its terminal hung up,
// the directory changing between its two searches. (A disk that fails while the playlist is
// written, and places it may not be written to: write_retry_e2e_test.cpp.)
#include <errno.h>
#include <fcntl.h>
#include <regex.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWriterPrompt = "Enter the filename (i.e.:MUSILAN.DAT): ";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

bool matchesWhole(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  if (::regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool matched = ::regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
  ::regfree(&compiled);
  return matched;
}

// Whether some row shows the report line of the failure with this message.
::testing::AssertionResult showsReport(const ScreenEmulator& screen, std::string_view message) {
  const std::string pattern =
      "^" + std::string(message) + " in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}$";
  for (int row = 1; row <= screen.rows(); ++row) {
    if (matchesWhole(screen.rowText(row), pattern)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no report \"" << message << "\"; the screen shows:\n"
                                       << screen.text();
}

std::string playlistLine(const std::string& name) {
  return name + std::string(14 - name.size(), ' ') + "*" + name + "*\r\n";
}

// Every entry of the directory with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        entry.is_regular_file()
            ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
            : "(not a file)";
  }
  return files;
}

StartOptions startIn(const fs::path& directory) {
  StartOptions options;
  options.directory = directory;
  return options;
}

// The program run as a shell runs a job (see shim/job_parent.cpp), so that it can be stopped.
StartOptions asJob(StartOptions options, bool nohup = false) {
  std::vector<std::string> arguments;
  if (nohup) arguments.emplace_back("--nohup");
  arguments.push_back(options.program.string());
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  options.arguments = std::move(arguments);
  options.program = MELVANE_JOB_PARENT;
  return options;
}

// The program with the fault library preloaded and set up by these variables.
StartOptions withFaults(StartOptions options,
                        std::vector<std::pair<std::string, std::string>> settings) {
  options.environment = std::move(settings);
  options.environment.emplace_back("LD_PRELOAD", MELVANE_FAULT_SHIM);
  // The program's sanitizer runtime would insist on coming first among the libraries.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  options.environment.emplace_back(
      "ASAN_OPTIONS",
      std::string(inherited != nullptr ? inherited : "") + ":verify_asan_link_order=0");
  return options;
}

// The fields of /proc/<pid>/stat after the command's name: the state, then the parent.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto end = text.rfind(')');
  std::vector<std::string> fields;
  if (end == std::string::npos) return fields;
  std::istringstream rest(text.substr(end + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// 'T' for stopped, 'S' for sleeping and so on; '?' when there is no such process.
char stateOf(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return fields.empty() ? '?' : fields[0][0];
}

pid_t parentOf(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return fields.size() < 2 ? 0 : static_cast<pid_t>(std::stoi(fields[1]));
}

// The one child of a process, 0 while it has none.
pid_t childOf(pid_t parent) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stoi(name));
    if (parentOf(pid) == parent) return pid;
  }
  return 0;
}

// Kills the job should a failed test leave it behind; only while it is still the child of its
// parent, which the test has not reaped, so that the number cannot name another process.
struct KillJobIfLeft {
  pid_t job;
  pid_t parent;
  ~KillJobIfLeft() {
    if (job > 0 && parentOf(job) == parent) ::kill(job, SIGKILL);
  }
};

// The report's key wait drops the keys typed during its short pause.
ExitStatus pressKeysUntilItEnds(PtySession& session) {
  for (int press = 0; press < 20 && session.status() == ExitStatus::running(); ++press) {
    session.send("x");
    session.waitForExit(250ms);
  }
  return session.waitForExit();
}

// ---------------------------------------------------------------------------------------------
// Stopped and continued.

// What the terminal shows, to compare one moment with another.
struct Picture {
  std::vector<Cell> cells;
  bool cursorVisible = false;
  Position cursor;
  CursorShape shape = CursorShape::Block;

  static Picture of(const ScreenEmulator& screen) {
    Picture picture;
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int col = 1; col <= screen.cols(); ++col) picture.cells.push_back(screen.cell(row, col));
    }
    picture.cursorVisible = screen.cursorVisible();
    picture.cursor = screen.cursor();
    picture.shape = screen.cursorShape();
    return picture;
  }
};

::testing::AssertionResult samePicture(const Picture& expected, const Picture& actual) {
  for (std::size_t i = 0; i < expected.cells.size() && i < actual.cells.size(); ++i) {
    const Cell& a = expected.cells[i];
    const Cell& b = actual.cells[i];
    if (a.character != b.character || a.foreground != b.foreground ||
        a.background != b.background || a.blink != b.blink) {
      return ::testing::AssertionFailure()
             << "row " << i / 80 + 1 << ", col " << i % 80 + 1 << " shows U+" << std::hex
             << static_cast<unsigned>(b.character) << std::dec << " " << b.foreground << " on "
             << b.background << " instead of U+" << std::hex << static_cast<unsigned>(a.character)
             << std::dec << " " << a.foreground << " on " << a.background;
    }
  }
  if (expected.cursorVisible != actual.cursorVisible) {
    return ::testing::AssertionFailure() << "the cursor's visibility differs";
  }
  if (expected.cursorVisible &&
      (expected.cursor != actual.cursor || expected.shape != actual.shape)) {
    return ::testing::AssertionFailure() << "the cursor is at " << actual.cursor << " instead of "
                                         << expected.cursor << " or of another shape";
  }
  return ::testing::AssertionSuccess();
}

// What the bytes show on a screen that something else had filled completely.
Picture shownOverOther(std::string_view bytes) {
  ScreenEmulator replay(25, 80);
  replay.preload(std::string(25 * 80, '#'));
  replay.feed(bytes);
  return Picture::of(replay);
}

struct StopCase {
  const char* name;
  bool atPrompt;
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.name;
}

class StopAndContinue : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAndContinue, GivesTheTerminalBackWhileStoppedThenRedrawsAllAndTakesKeys) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(asJob(startIn(directory.path())));
  pid_t job = 0;
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  const KillJobIfLeft guard{job, session.pid()};
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  ASSERT_TRUE(session.waitForRowText(16, "?")) << "the whole page, down to the title's end";
  // Tags the first song, asks for the playlist and types the start of its name.
  std::string typedAfter = std::string(keys::kSpace) + std::string(keys::kEnter) + "list";
  if (GetParam().atPrompt) {
    session.send(typedAfter);
    ASSERT_TRUE(session.waitFor(
        [&] {
          return session.screen().rowText(1) == std::string(kWriterPrompt) + "list" &&
                 session.screen().cursorVisible();
        },
        kDefaultTimeout, "the typed name at the prompt"));
    typedAfter.clear();
  }
  ASSERT_FALSE(session.modesRestored()) << "raw mode while the program runs";
  const Picture before = Picture::of(session.screen());

  ::kill(job, SIGTSTP);
  ASSERT_TRUE(
      session.waitFor([&] { return stateOf(job) == 'T'; }, kDefaultTimeout, "the program stopped"));
  EXPECT_TRUE(session.waitFor([&] { return static_cast<bool>(session.terminalGivenBack()); },
                              kDefaultTimeout, "the terminal given back"))
      << session.terminalGivenBack().message();
  EXPECT_EQ(stateOf(job), 'T') << "still stopped";

  const std::size_t continuedAt = session.screen().received().size();
  ::kill(job, SIGCONT);
  const auto redrawn = [&] {
    return static_cast<bool>(
        samePicture(before, shownOverOther(session.screen().received().substr(continuedAt))));
  };
  EXPECT_TRUE(session.waitFor(redrawn, kDefaultTimeout, "the whole screen drawn again"))
      << samePicture(before, shownOverOther(session.screen().received().substr(continuedAt)))
             .message();
  EXPECT_FALSE(session.modesRestored()) << "raw mode again";

  session.send(typedAfter + "2" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(directory.read("LIST2"), playlistLine("SONG0001"));
}

INSTANTIATE_TEST_SUITE_P(Where, StopAndContinue,
                         ::testing::Values(StopCase{"Browser", false}, StopCase{"Prompt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The terminal hung up.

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

// ---------------------------------------------------------------------------------------------
// The directory changing between the count and the scan.

struct ChangeCase {
  const char* name;
  // Makes the directory look long unchanged, so that the listing of the first search is kept
  // for the second one (as long as the directory stays unchanged).
  bool settled;
  bool songRemoved;  // SONG0002.ROL, right after the first search read the directory
  int listings;      // readings of the directory expected
};

void PrintTo(const ChangeCase& change, std::ostream* out) {
  *out << change.name;
}

class DirectoryChange : public ::testing::TestWithParam<ChangeCase> {};

// A song gone before the scan ends the program with the report; an unchanged directory, read
// once, is browsed.
TEST_P(DirectoryChange, TheScanSeesTheDirectoryAsItIsThen) {
  const ChangeCase& change = GetParam();
  ScratchDirectory directory;
  ScratchDirectory elsewhere;
  directory.writeSongFiles(3);
  const fs::path songs = fs::canonical(directory.path());
  std::vector<std::pair<std::string, std::string>> settings = {
      {"FAULT_SHIM_WATCH_DIR", songs.string()},
      {"FAULT_SHIM_LOG", (elsewhere.path() / "listings").string()}};
  if (change.settled) settings.emplace_back("FAULT_SHIM_CLOCK_AHEAD", "3600");
  if (change.songRemoved) {
    settings.emplace_back("FAULT_SHIM_UNLINK", (songs / "SONG0002.ROL").string());
  }
  auto expected = filesIn(songs);
  if (change.songRemoved) expected.erase("SONG0002.ROL");

  PtySession session(withFaults(startIn(songs), settings));
  if (change.songRemoved) {
    ASSERT_TRUE(session.waitForText(kHitAnyKey));
    EXPECT_TRUE(showsReport(session.screen(), "Illegal function call"));
    EXPECT_FALSE(session.screen().contains("SONG0001")) << "the browser is never reached";
    EXPECT_EQ(pressKeysUntilItEnds(session), ExitStatus::exited(255));
  } else {
    ASSERT_TRUE(session.waitForRowText(1, "SONG0001      SONG0002      SONG0003"));
    session.send(keys::kEsc);
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  }
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(filesIn(songs), expected) << "nothing written";
  std::string log;
  if (fs::exists(elsewhere.path() / "listings")) log = elsewhere.read("listings");
  EXPECT_EQ(static_cast<int>(std::count(log.begin(), log.end(), '\n')), change.listings)
      << "times the song directory was read";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectoryChange,
    ::testing::Values(ChangeCase{"FreshDirectoryReadTwice", false, true, 2},
                      ChangeCase{"SettledDirectoryKeptListingFoundStale", true, true, 2},
                      ChangeCase{"SettledUnchangedDirectoryReadOnce", true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
