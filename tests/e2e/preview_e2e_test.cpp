// SPDX-License-Identifier: MIT
// "p" in the browser plays the song under the cursor, heard through ALSA's own configuration:
// the program runs with ALSA_CONFIG_PATH pointing at a configuration whose "default" device
// writes the sound into a file, or into a FIFO that the test drains at about the pace of a
// sound card (so that the song plays in about real time), or is a card that is not there. Row
// 24 tells how the song stands; the player process never outlives the browser.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/job_control.h"
#include "harness/keys.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"
#include "support/song_fixtures.h"
#include "support/song_names.h"
#include "support/sound_capture.h"

namespace melvane::e2e {
namespace {

using testing::bytesOfSong;
using testing::BytesPerSecond;
using testing::loudShare;
using testing::PacedListener;

// A FIFO drained at the pace of a sound card: the song takes its real time.
constexpr double RealTime = 1.0;

constexpr bool SoundBuiltIn = MELVANE_WITH_SOUND != 0;
constexpr int StatusRow = 24;
constexpr int LightGrey = 7;
constexpr int Black = 0;

// A song of 30 seconds: long enough that only "p", leaving or a stop ends it.
std::string longSong() {
  return testing::rolSong(80);
}

// 12 ticks, about 1.6 seconds.
constexpr int ShortTicks = 12;

// Reads the terminal for the whole of that time.
void readFor(PtySession& session, Duration time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until && session.pump(10ms)) {
  }
}

// Waits until row 24 is blank.
::testing::AssertionResult statusBlank(PtySession& session) {
  return session.waitFor([&] { return session.screen().rowText(StatusRow).empty(); },
                         kDefaultTimeout, "row 24 blank");
}

// Row 24's text while the song plays: its name, the time played and, once known, its length.
std::string playing(std::string_view name, std::string_view time = "0:00") {
  return "Playing " + std::string(name) + "  " + std::string(time) + "  (p stops)";
}

// Whether the row reads that the song plays, whatever its time and whether its length shows.
bool showsPlaying(std::string_view row, std::string_view name) {
  const std::string lead = "Playing " + std::string(name) + "  ";
  constexpr std::string_view Tail = "  (p stops)";
  if (!row.starts_with(lead) || !row.ends_with(Tail) || row.size() < lead.size() + Tail.size()) {
    return false;
  }
  const std::string_view time = row.substr(lead.size(), row.size() - lead.size() - Tail.size());
  return !time.empty() && time.find_first_not_of("0123456789:/ ") == std::string_view::npos;
}

// Waits until row 24 reads that the song plays.
::testing::AssertionResult playingShown(PtySession& session, std::string_view name) {
  return session.waitFor([&] { return showsPlaying(session.screen().rowText(StatusRow), name); },
                         kDefaultTimeout, "row 24: " + playing(name));
}

// Whether the first 79 columns of row 24 are light grey on black.
::testing::AssertionResult statusColours(const ScreenEmulator& screen) {
  for (int col = 1; col <= 79; ++col) {
    const Cell cell = screen.cell(StatusRow, col);
    if (cell.background != Black || (cell.character != U' ' && cell.foreground != LightGrey)) {
      return ::testing::AssertionFailure()
             << "row 24, col " << col << " is " << cell.foreground << " on " << cell.background;
    }
  }
  return ::testing::AssertionSuccess();
}

// Whether row 24 shows the text, in light grey on black.
::testing::AssertionResult statusShows(const ScreenEmulator& screen, std::string_view text) {
  if (screen.rowText(StatusRow) != text) {
    return ::testing::AssertionFailure()
           << "row 24 shows \"" << screen.rowText(StatusRow) << "\", not \"" << text << "\"";
  }
  return statusColours(screen);
}

// Whether row 24 reads that the song plays, in light grey on black.
::testing::AssertionResult playingShows(const ScreenEmulator& screen, std::string_view name) {
  if (!showsPlaying(screen.rowText(StatusRow), name)) {
    return ::testing::AssertionFailure()
           << "row 24 shows \"" << screen.rowText(StatusRow) << "\", not that " << name << " plays";
  }
  return statusColours(screen);
}

// Whether the condition comes to hold within the default wait, for the moments when there is
// no terminal left to read.
// The player itself: the child of the process the program started for it, its keeper.
pid_t playerUnder(pid_t program) {
  const pid_t keeper = childOf(program);
  return keeper == 0 ? 0 : childOf(keeper);
}

bool eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(10'000);
  }
  return true;
}

// The songs and the bank in one directory, ALSA's configuration and the sound in another.
class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SoundBuiltIn) GTEST_SKIP() << "built without sound";
  }

  void writeSongs(int count, const std::vector<std::string>& played, const std::string& song) {
    songs_.writeSongFiles(count);
    for (const std::string& name : played) songs_.write(name + ".ROL", song);
  }
  void writeBank(std::string_view name = "STANDARD.BNK") {
    songs_.write(name, testing::instrumentBank());
  }

  // The program in the songs' directory, with "default" defined by `device`, and the shared
  // banks looked for in this test's own data directories, never in the machine's.
  StartOptions withDevice(std::string_view device) const {
    StartOptions options = startIn(songs_.path());
    options.environment.emplace_back(
        "ALSA_CONFIG_PATH", sound_.write("asound.conf", testing::alsaConfig(device)).string());
    options.environment.emplace_back("HOME", (data_.path() / "home").string());
    options.environment.emplace_back("XDG_DATA_HOME", (data_.path() / "user").string());
    options.environment.emplace_back(
        "XDG_DATA_DIRS", (data_.path() / "local").string() + ":" + (data_.path() / "usr").string());
    return options;
  }
  // The sound into a FIFO drained at about the pace of playing, a little faster by default.
  StartOptions paced(double pace = testing::PacedListener::DefaultPace) {
    listener_.emplace((sound_.path() / "sound.fifo").string(), pace);
    return withDevice(testing::captureDevice(listener_->path()));
  }
  // The sound into a file, as fast as the player renders it.
  StartOptions toFile() const {
    return withDevice(testing::captureDevice((sound_.path() / "sound.raw").string()));
  }
  std::string fileSound() const {
    return sound_.exists("sound.raw") ? sound_.read("sound.raw") : std::string();
  }

  // Presses "p" and waits until the song is heard; gives the player's process.
  pid_t playFirst(PtySession& session, std::string_view name) {
    session.send("p");
    if (!playingShown(session, name)) return 0;
    if (!session.waitFor([&] { return listener_->bytes() > 0; }, kDefaultTimeout, "sound")) {
      return 0;
    }
    return childOf(session.pid());
  }

  ScratchDirectory songs_;
  ScratchDirectory sound_;
  ScratchDirectory data_;  // the data directories: home, user, local and usr
  std::optional<PacedListener> listener_;
};

TEST_F(Preview, PlaysTheSongUnderTheCursorToItsEnd) {
  writeSongs(3, {"SONG0002"}, testing::rolSong(4));
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  EXPECT_EQ(session.screen().rowText(StatusRow), "") << "row 24 is blank before any p";
  session.send(std::string(keys::kRight) + "p");
  ASSERT_TRUE(playingShown(session, "SONG0002"));
  EXPECT_TRUE(playingShows(session.screen(), "SONG0002"));
  EXPECT_EQ(session.screen().bells(), 0);
  EXPECT_NE(childOf(session.pid()), 0) << "a player process";
  // It ends by itself: the row is blank again and the player is gone.
  ASSERT_TRUE(statusBlank(session));
  EXPECT_TRUE(session.waitFor([&] { return childOf(session.pid()) == 0; }, kDefaultTimeout,
                              "the player gone"));
  ASSERT_TRUE(session.waitFor([&] { return listener_->writersGone() == 1; }, kDefaultTimeout,
                              "the sound's end"));
  const std::string sound = listener_->sound();
  EXPECT_NEAR(static_cast<double>(sound.size()), bytesOfSong(ShortTicks), BytesPerSecond / 10.0)
      << "about the song's length";
  EXPECT_GT(loudShare(sound), 0.5) << "not silence";
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

TEST_F(Preview, PressedAgainTheSongStops) {
  writeSongs(3, {"SONG0001"}, longSong());
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  const pid_t player = playFirst(session, "SONG0001");
  ASSERT_NE(player, 0);
  session.send("p");
  ASSERT_TRUE(statusBlank(session));
  EXPECT_TRUE(processGone(player))
      << "stopped and reaped before the row was cleared " << player << " state " << stateOf(player)
      << " parent " << parentOf(player) << " program " << session.pid();
  // What the FIFO still held comes out, then the writer's end, then nothing more.
  ASSERT_TRUE(session.waitFor([&] { return !listener_->writerPresent(); }, kDefaultTimeout,
                              "the player letting the sound go"));
  const std::size_t heard = listener_->bytes();
  readFor(session, 300ms);
  EXPECT_EQ(listener_->bytes(), heard) << "no more sound";
  EXPECT_LT(heard, static_cast<std::size_t>(bytesOfSong(80) / 2)) << "stopped in mid-song";
  EXPECT_EQ(session.screen().bells(), 0);
  // And plays again from the start.
  ASSERT_NE(playFirst(session, "SONG0001"), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

TEST_F(Preview, AnotherSongTakesThePlace) {
  writeSongs(3, {"SONG0001", "SONG0003"}, longSong());
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  const pid_t first = playFirst(session, "SONG0001");
  ASSERT_NE(first, 0);
  session.send(std::string(keys::kRight) + std::string(keys::kRight) + "p");
  ASSERT_TRUE(playingShown(session, "SONG0003"));
  EXPECT_TRUE(playingShows(session.screen(), "SONG0003"));
  EXPECT_TRUE(processGone(first));
  const pid_t second = childOf(session.pid());
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first);
  const std::size_t before = listener_->bytes();
  EXPECT_TRUE(session.waitFor([&] { return listener_->bytes() > before + BytesPerSecond / 4; },
                              kDefaultTimeout, "the second song heard"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

struct RefusalCase {
  const char* name;
  std::string song;
  bool bank;
  bool device;
  const char* status;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out) {
  *out << refusal.name;
}

class Refusal : public Preview, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SaysWhyWithTheBellAndLeavesNoPlayer) {
  const RefusalCase& c = GetParam();
  writeSongs(3, {"SONG0001"}, c.song);
  if (c.bank) writeBank();
  PtySession session(c.device ? toFile() : withDevice(testing::NoSuchDevice));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(session.waitForRowText(StatusRow, c.status));
  EXPECT_TRUE(statusShows(session.screen(), c.status));
  EXPECT_TRUE(
      session.waitFor([&] { return session.screen().bells() == 1; }, kDefaultTimeout, "the bell"));
  EXPECT_EQ(childOf(session.pid()), 0) << "no player left";
  EXPECT_EQ(fileSound(), "") << "nothing heard";
  // Asked again, it says so again.
  session.send("p");
  EXPECT_TRUE(session.waitFor([&] { return session.screen().bells() == 2; }, kDefaultTimeout,
                              "the bell again"));
  EXPECT_TRUE(statusShows(session.screen(), c.status));
  // It stands until the next key, whichever: then the row is blank again.
  readFor(session, 200ms);
  EXPECT_TRUE(statusShows(session.screen(), c.status)) << "still there without a key";
  session.send(keys::kRight);
  ASSERT_TRUE(statusBlank(session));
  EXPECT_EQ(session.screen().bells(), 2);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

INSTANTIATE_TEST_SUITE_P(
    Why, Refusal,
    ::testing::Values(RefusalCase{"NoBank", testing::shortSong(), false, true,
                                  "Cannot play SONG0001: no instrument bank (STANDARD.BNK)"},
                      RefusalCase{"DamagedSong", testing::garbageSong(), true, true,
                                  "Cannot play SONG0001: not a playable ROL song"},
                      RefusalCase{"EmptySongFile", "", true, true,
                                  "Cannot play SONG0001: not a playable ROL song"},
                      RefusalCase{"NoSoundDevice", testing::shortSong(), true, false,
                                  "Cannot play SONG0001: no sound device"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bank is found by the names rules of every file: a collection copied from DOS holds it in
// capitals, one made on Linux may not.
class BankName : public Preview, public ::testing::WithParamInterface<const char*> {};

TEST_P(BankName, IsFoundInAnyCase) {
  writeSongs(3, {"SONG0001"}, testing::shortSong());
  writeBank(GetParam());
  PtySession session(toFile());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(session.waitFor(
      [&] {
        return session.screen().received().find("Playing SONG0001  ") != std::string::npos &&
               session.screen().rowText(StatusRow).empty();
      },
      kDefaultTimeout, "the song played to its end"));
  const std::string sound = fileSound();
  EXPECT_NEAR(static_cast<double>(sound.size()), bytesOfSong(ShortTicks), BytesPerSecond / 10.0);
  EXPECT_GT(loudShare(sound), 0.5);
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

INSTANTIATE_TEST_SUITE_P(Case, BankName,
                         ::testing::Values("STANDARD.BNK", "standard.bnk", "Standard.Bnk"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name.erase(name.find('.'), 1);
                           return name;
                         });

struct BankPlaceCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> environment;  // over the fixture's own
  // In the data directories (the songs' own is "songs"); a directory where the name ends in "/".
  std::vector<std::string> banks;
  bool plays;
};

void PrintTo(const BankPlaceCase& place, std::ostream* out) {
  *out << place.name;
}

// A bank that serves every folder: beside the song, else "melvane" under XDG_DATA_HOME (by
// default ~/.local/share), else under each of XDG_DATA_DIRS.
class BankPlace : public Preview, public ::testing::WithParamInterface<BankPlaceCase> {};

TEST_P(BankPlace, IsFoundWhereTheDataDirectoriesSay) {
  const BankPlaceCase& c = GetParam();
  writeSongs(3, {"SONG0001"}, testing::shortSong());
  for (const std::string& bank : c.banks) {
    const ScratchDirectory& place = bank.starts_with("songs/") ? songs_ : data_;
    const std::string name = bank.starts_with("songs/") ? bank.substr(6) : bank;
    if (name.ends_with('/')) {
      std::filesystem::create_directories(place.path() / name);  // of the bank's name, no bank
    } else {
      place.write(name, testing::instrumentBank());
    }
  }
  StartOptions options = toFile();
  for (const auto& [name, value] : c.environment) {
    options.environment.emplace_back(name, value.empty() ? value : (data_.path() / value).string());
  }
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  if (c.plays) {
    ASSERT_TRUE(session.waitFor(
        [&] {
          return session.screen().received().find("Playing SONG0001  ") != std::string::npos &&
                 session.screen().rowText(StatusRow).empty();
        },
        kDefaultTimeout, "the song played to its end"));
    EXPECT_NEAR(static_cast<double>(fileSound().size()), bytesOfSong(ShortTicks),
                BytesPerSecond / 10.0);
    EXPECT_EQ(session.screen().bells(), 0);
  } else {
    ASSERT_TRUE(session.waitForRowText(StatusRow,
                                       "Cannot play SONG0001: no instrument bank (STANDARD.BNK)"));
    EXPECT_TRUE(session.waitFor([&] { return session.screen().bells() == 1; }, kDefaultTimeout,
                                "the bell"));
    EXPECT_EQ(fileSound(), "");
  }
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

INSTANTIATE_TEST_SUITE_P(
    Where, BankPlace,
    ::testing::Values(
        BankPlaceCase{"BesideTheSong", {}, {"songs/standard.bnk"}, true},
        BankPlaceCase{"DataHome", {}, {"user/melvane/STANDARD.BNK"}, true},
        BankPlaceCase{"DefaultDataHome",
                      {{"XDG_DATA_HOME", ""}},
                      {"home/.local/share/melvane/Standard.Bnk"},
                      true},
        BankPlaceCase{"FirstDataDir", {}, {"local/melvane/standard.bnk"}, true},
        BankPlaceCase{"LaterDataDir", {}, {"usr/melvane/STANDARD.BNK"}, true},
        BankPlaceCase{
            "PastDirectoriesOfItsName",
            {},
            {"songs/STANDARD.BNK/", "user/melvane/standard.bnk/", "local/melvane/STANDARD.BNK"},
            true},
        BankPlaceCase{
            "DefaultDataHomeUnusedWhenSet", {}, {"home/.local/share/melvane/STANDARD.BNK"}, false},
        BankPlaceCase{"NotInTheDataDirsThemselves",
                      {},
                      {"user/STANDARD.BNK", "local/STANDARD.BNK", "usr/melvane/OTHER.BNK"},
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

struct LeavingCase {
  const char* name;
  ExitStatus status;
};

void PrintTo(const LeavingCase& leaving, std::ostream* out) {
  *out << leaving.name;
}

class Leaving : public Preview, public ::testing::WithParamInterface<LeavingCase> {
 protected:
  // A player orphaned by the program would come to this process, and be seen.
  void SetUp() override {
    Preview::SetUp();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

TEST_P(Leaving, TheBrowserWhileASongPlaysLeavesNoProcessBehind) {
  const std::string how = GetParam().name;
  writeSongs(3, {"SONG0001"}, longSong());
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send(keys::kSpace);
  session.send(keys::kLeft);
  const pid_t player = playFirst(session, "SONG0001");
  ASSERT_NE(player, 0);
  if (how == "Enter") {
    session.send(keys::kEnter);
    ASSERT_TRUE(session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1)));
    EXPECT_TRUE(processGone(player)) << "stopped before the prompt";
    EXPECT_EQ(session.screen().rowText(StatusRow), "");
    session.send("list" + std::string(keys::kEnter));
  } else if (how == "Esc") {
    session.send(keys::kEsc);
  } else if (how == "Sigterm") {
    session.signal(SIGTERM);
  } else {
    session.hangUp();
  }
  EXPECT_EQ(session.waitForExit(), GetParam().status);
  // Reaped by the program itself: it never came to this process as an orphan.
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(player, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_TRUE(processGone(player));
  EXPECT_TRUE(eventually([&] { return !listener_->writerPresent(); })) << "the sound let go";
  if (how == "Enter") {
    EXPECT_EQ(songs_.read("LIST"), playlistLine("SONG0001"));
  }
}

INSTANTIATE_TEST_SUITE_P(How, Leaving,
                         ::testing::Values(LeavingCase{"Enter", ExitStatus::exited(0)},
                                           LeavingCase{"Esc", ExitStatus::exited(0)},
                                           LeavingCase{"Sigterm", ExitStatus::killedBy(SIGTERM)},
                                           LeavingCase{"HangUp", ExitStatus::killedBy(SIGHUP)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Preview, KeysTypedWhileASongPlaysAreAllHandled) {
  writeSongs(40, {"SONG0001"}, longSong());
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  ASSERT_NE(playFirst(session, "SONG0001"), 0);
  // Space and Down down the diagonal: tags 1, 7, 13, 19 and 25, the last Space wrapping onto
  // row 6, and Down to song 31; a hundred Down and Up that come back there; Up twice to 21,
  // tagged; Home to 2, tagged; and "p" on song 3, an empty file, which stops the song playing.
  std::string burst;
  for (int i = 0; i < 5; ++i) burst += std::string(keys::kSpace) + std::string(keys::kDown);
  for (int i = 0; i < 100; ++i) burst += std::string(keys::kDown) + std::string(keys::kUp);
  burst += std::string(keys::kUp) + std::string(keys::kUp) + std::string(keys::kSpace);
  burst += std::string(keys::kHome) + std::string(keys::kSpace) + "p";
  session.send(burst);
  ASSERT_TRUE(session.waitForRowText(StatusRow, "Cannot play SONG0003: not a playable ROL song"));
  EXPECT_TRUE(session.waitFor([&] { return childOf(session.pid()) == 0; }, kDefaultTimeout,
                              "the song stopped"));
  session.send(std::string(keys::kEnter) + "list" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  std::string expected;
  for (const int song : {1, 2, 7, 13, 19, 21, 25}) {
    expected += playlistLine(testing::numberedName("SONG", song));
  }
  EXPECT_EQ(songs_.read("LIST"), expected);
}

TEST_F(Preview, APageTurnAndTheHelpScreenKeepTheStatus) {
  writeSongs(200, {"SONG0001"}, longSong());
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  ASSERT_NE(playFirst(session, "SONG0001"), 0);
  std::string down;
  for (int i = 0; i < 23; ++i) down += keys::kDown;
  session.send(down);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0116"));
  EXPECT_TRUE(
      session.waitFor([&] { return static_cast<bool>(playingShows(session.screen(), "SONG0001")); },
                      kDefaultTimeout, "row 24 after the page turn"));
  session.send("?");
  ASSERT_TRUE(session.waitForText("To move, use the cusors keys."));
  session.send("x");
  ASSERT_TRUE(session.waitForRowText(1, "SONG0116"));
  EXPECT_TRUE(
      session.waitFor([&] { return static_cast<bool>(playingShows(session.screen(), "SONG0001")); },
                      kDefaultTimeout, "row 24 after the help screen"));
  EXPECT_NE(childOf(session.pid()), 0) << "still playing";
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// The help screen waits for a key, whatever ends meanwhile; the song's end shows afterwards.
TEST_F(Preview, TheHelpScreenWaitsThroughTheSongsEnd) {
  writeSongs(3, {"SONG0001"}, testing::rolSong(4));
  writeBank();
  PtySession session(paced());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(playingShown(session, "SONG0001"));
  const pid_t player = childOf(session.pid());
  session.send("?");
  ASSERT_TRUE(session.waitForText("To move, use the cusors keys."));
  ASSERT_TRUE(session.waitFor([&] { return processGone(player); }, kDefaultTimeout,
                              "the song's end, and the player reaped at once"));
  readFor(session, 200ms);
  EXPECT_TRUE(session.screen().contains("To move, use the cusors keys.")) << "still waiting";
  session.send("x");
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  EXPECT_TRUE(statusBlank(session));
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// Stopped as a job, the program takes its player with it; continued, the song goes on.
TEST_F(Preview, TheSongStopsWithTheProgramAndGoesOnWithIt) {
  writeSongs(3, {"SONG0001"}, longSong());
  writeBank();
  PtySession session(asJob(paced()));
  pid_t job = 0;
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(playingShown(session, "SONG0001"));
  ASSERT_TRUE(session.waitFor([&] { return listener_->bytes() > 0; }, kDefaultTimeout, "sound"));
  const pid_t player = playerUnder(job);
  ASSERT_NE(player, 0);

  ::kill(job, SIGTSTP);
  ASSERT_TRUE(session.waitFor([&] { return stateOf(job) == 'T' && stateOf(player) == 'T'; },
                              kDefaultTimeout, "the program and its player stopped"));
  // What the FIFO and ALSA's buffer held drains; then silence.
  readFor(session, 600ms);
  const std::size_t heard = listener_->bytes();
  readFor(session, 300ms);
  EXPECT_EQ(listener_->bytes(), heard) << "no sound while stopped";

  ::kill(job, SIGCONT);
  EXPECT_TRUE(session.waitFor(
      [&] { return stateOf(player) != 'T' && listener_->bytes() > heard + BytesPerSecond / 4; },
      kDefaultTimeout, "the song going on"));
  EXPECT_TRUE(
      session.waitFor([&] { return static_cast<bool>(playingShows(session.screen(), "SONG0001")); },
                      kDefaultTimeout, "row 24 drawn again"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(processGone(player));
}

// The seconds played on row 24 as the song is heard, and its length once the player has
// measured it; every length written is the song's own.
TEST_F(Preview, RowTwentyFourCountsTheTimePlayedAndShowsTheLength) {
  writeSongs(3, {"SONG0001"}, testing::rolSong(16));  // 49 ticks: 6.125 s
  writeBank();
  PtySession session(paced(RealTime));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(playingShown(session, "SONG0001"));
  for (const char* time : {"0:00 / 0:06", "0:01 / 0:06", "0:02 / 0:06", "0:05 / 0:06"}) {
    ASSERT_TRUE(session.waitForRowText(StatusRow, playing("SONG0001", time)));
    EXPECT_TRUE(statusShows(session.screen(), playing("SONG0001", time)));
  }
  ASSERT_TRUE(statusBlank(session)) << "the song's end";
  const std::string received = session.screen().received();
  for (std::size_t at = received.find("/ "); at != std::string::npos;
       at = received.find("/ ", at + 1)) {
    EXPECT_EQ(received.substr(at, 6), "/ 0:06") << "a length written that is not the song's";
  }
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// The seconds shown on row 24, or nothing when it shows no time.
std::optional<int> secondsShown(const ScreenEmulator& screen) {
  const std::string row = screen.rowText(StatusRow);
  const std::size_t colon = row.find(':');
  if (colon == std::string::npos || colon < 1) return std::nullopt;
  std::size_t start = row.rfind(' ', colon);
  start = start == std::string::npos ? 0 : start + 1;
  return std::stoi(row.substr(start, colon - start)) * 60 + std::stoi(row.substr(colon + 1, 2));
}

// Ctrl+Z stops the song with the program, and its time with it: continued, the time goes on from
// where it was, not by the seconds the program spent stopped.
TEST_F(Preview, TheTimeDoesNotCountWhileTheProgramIsStopped) {
  writeSongs(3, {"SONG0001"}, longSong());
  writeBank();
  PtySession session(asJob(paced(RealTime)));
  pid_t job = 0;
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  const KillJobIfLeft guard{job, session.pid()};
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(session.waitForRowText(StatusRow, playing("SONG0001", "0:01 / 0:30")));
  session.send("\x1a");  // Ctrl+Z
  ASSERT_TRUE(
      session.waitFor([&] { return stateOf(job) == 'T'; }, kDefaultTimeout, "the program stopped"));
  readFor(session, 3s);
  ::kill(job, SIGCONT);
  ASSERT_TRUE(session.waitFor([&] { return stateOf(job) != 'T'; }, kDefaultTimeout, "going on"));
  // A second and a bit later it has played two and a bit: counting the three stopped would make
  // it five.
  readFor(session, 1200ms);
  ASSERT_TRUE(playingShows(session.screen(), "SONG0001"));
  const std::optional<int> after = secondsShown(session.screen());
  ASSERT_TRUE(after) << session.screen().rowText(StatusRow);
  EXPECT_GE(*after, 2) << session.screen().rowText(StatusRow);
  EXPECT_LE(*after, 3) << "the seconds stopped were counted: "
                       << session.screen().rowText(StatusRow);
  // And it counts on.
  EXPECT_TRUE(session.waitForRowText(StatusRow, playing("SONG0001", "0:04 / 0:30")));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// The program copied where no player is beside it nor in ../libexec/melvane: as without sound,
// and no player process is started.
TEST_F(Preview, WithoutItsPlayerTheProgramSaysItHasNoSound) {
  writeSongs(3, {}, testing::rolSong(4));
  writeBank();
  ScratchDirectory elsewhere;
  const std::filesystem::path program = elsewhere.path() / "bin" / "melvane";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(MELVANE_BINARY, program);
  StartOptions options = toFile();
  options.program = program;
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(session.waitForRowText(StatusRow, "Cannot play SONG0001: built without sound"));
  EXPECT_TRUE(
      session.waitFor([&] { return session.screen().bells() == 1; }, kDefaultTimeout, "the bell"));
  EXPECT_EQ(childOf(session.pid()), 0) << "no player process";
  EXPECT_EQ(fileSound(), "");
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// The program copied beside a stand-in for its player: a script that reaches for the terminal
// and starts a child that would outlive it, and notes what it could do in a directory of the
// test. A player is found beside the program first.
class StandInPlayer : public Preview {
 protected:
  void SetUp() override {
    Preview::SetUp();
    if (IsSkipped()) return;
    // The stand-in's child, orphaned, comes to this process, to be seen and reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    writeSongs(3, {"SONG0001"}, testing::shortSong());
    writeBank();
    program_ = elsewhere_.path() / "bin" / "melvane";
    std::filesystem::create_directories(program_.parent_path());
    std::filesystem::copy_file(MELVANE_BINARY, program_);
    const std::filesystem::path player = elsewhere_.write("bin/melvane-player", StandIn);
    std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    if (child_ > 0 && !processGone(child_)) ::kill(child_, SIGKILL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  StartOptions options() const {
    StartOptions options = startIn(songs_.path());
    options.program = program_;
    options.environment.emplace_back("STAND_IN_NOTES", notes_.path().string());
    return options;
  }

  // Presses "p" and waits until the stand-in has started its child; gives the stand-in.
  pid_t play(PtySession& session, pid_t program) {
    session.send("p");
    if (!playingShown(session, "SONG0001")) return 0;
    if (!session.waitFor([&] { return notes_.exists("child"); }, kDefaultTimeout,
                         "the stand-in's child")) {
      return 0;
    }
    child_ = std::stoi(notes_.read("child"));
    return playerUnder(program);
  }

  // Whether the stand-in's child was killed (by the player's keeper, which it came to) and
  // reaped.
  ::testing::AssertionResult childKilled() {
    if (!eventually([&] { return processGone(child_); })) {
      return ::testing::AssertionFailure() << "the stand-in's child " << child_ << " lives on";
    }
    child_ = 0;
    return ::testing::AssertionSuccess();
  }

  // Whether the stand-in could not reach the terminal and runs without one, in its keeper's
  // session, away from the program's.
  ::testing::AssertionResult awayFromTheTerminal(PtySession& session, pid_t program,
                                                 pid_t player) const {
    if (notes_.read("tty") != "none\n") {
      return ::testing::AssertionFailure() << "the player opened /dev/tty";
    }
    const auto [playerSession, playerTerminal] = sessionOf(player);
    const auto [programSession, programTerminal] = sessionOf(program);
    const pid_t keeper = parentOf(player);
    if (playerSession == programSession || playerSession != keeper || playerTerminal != 0) {
      return ::testing::AssertionFailure()
             << "the player in session " << playerSession << " with terminal " << playerTerminal
             << ", the program in session " << programSession;
    }
    if (session.screen().received().find(Intruder) != std::string::npos) {
      return ::testing::AssertionFailure() << "the player's words reached the screen";
    }
    return ::testing::AssertionSuccess();
  }

  // The session and the controlling terminal's device number of a process.
  static std::pair<long, long> sessionOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    long parent = 0;
    long group = 0;
    long session = 0;
    long terminal = 0;
    fields >> state >> parent >> group >> session >> terminal;
    return {session, terminal};
  }

  static constexpr std::string_view Intruder = "THE PLAYER ON THE SCREEN";
  static constexpr std::string_view StandIn =
      "#!/bin/sh\n"
      "notes=\"$STAND_IN_NOTES\"\n"
      "if { printf 'THE PLAYER ON THE SCREEN' >/dev/tty; } 2>/dev/null; then\n"
      "  echo reached >\"$notes/tty\"\n"
      "else\n"
      "  echo none >\"$notes/tty\"\n"
      "fi\n"
      "sleep 300 &\n"
      "echo $! >\"$notes/child.new\" && mv \"$notes/child.new\" \"$notes/child\"\n"
      "wait\n";

  ScratchDirectory elsewhere_;
  ScratchDirectory notes_;
  std::filesystem::path program_;
  pid_t child_ = 0;
};

struct StandInEnd {
  const char* name;
  ExitStatus status;
};

void PrintTo(const StandInEnd& end, std::ostream* out) {
  *out << end.name;
}

class StandInEnds : public StandInPlayer, public ::testing::WithParamInterface<StandInEnd> {};

TEST_P(StandInEnds, NothingThePlayerStartedReachesTheScreenOrOutlivesTheSong) {
  const std::string how = GetParam().name;
  PtySession session(options());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  const pid_t player = play(session, session.pid());
  ASSERT_NE(player, 0);
  EXPECT_TRUE(awayFromTheTerminal(session, session.pid(), player));
  if (how == "p") {
    session.send("p");
    ASSERT_TRUE(statusBlank(session));
    EXPECT_TRUE(processGone(player));
    EXPECT_TRUE(childKilled());
    session.send(keys::kEsc);
  } else if (how == "Esc") {
    session.send(keys::kEsc);
  } else if (how == "Enter") {
    session.send(keys::kEnter);
    ASSERT_TRUE(session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1)));
    EXPECT_TRUE(processGone(player)) << "stopped before the prompt";
    session.send("list" + std::string(keys::kEnter));
  } else if (how == "Sigterm") {
    session.signal(SIGTERM);
  } else if (how == "Sighup") {
    session.signal(SIGHUP);
  } else {
    session.hangUp();
  }
  EXPECT_EQ(session.waitForExit(), GetParam().status);
  EXPECT_TRUE(processGone(player));
  if (child_ != 0) {
    EXPECT_TRUE(childKilled());
  }
}

INSTANTIATE_TEST_SUITE_P(How, StandInEnds,
                         ::testing::Values(StandInEnd{"p", ExitStatus::exited(0)},
                                           StandInEnd{"Esc", ExitStatus::exited(0)},
                                           StandInEnd{"Enter", ExitStatus::exited(0)},
                                           StandInEnd{"Sigterm", ExitStatus::killedBy(SIGTERM)},
                                           StandInEnd{"Sighup", ExitStatus::killedBy(SIGHUP)},
                                           StandInEnd{"HangUp", ExitStatus::killedBy(SIGHUP)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A player that tells no length, as for a song whose length cannot be computed: row 24 shows
// the time played alone.
TEST_F(StandInPlayer, APlayerThatTellsNoLengthHasTheTimeShownAlone) {
  PtySession session(options());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  ASSERT_NE(play(session, session.pid()), 0);
  EXPECT_TRUE(statusShows(session.screen(), playing("SONG0001", "0:00")));
  ASSERT_TRUE(session.waitForRowText(StatusRow, playing("SONG0001", "0:01")));
  EXPECT_TRUE(session.waitForRowText(StatusRow, playing("SONG0001", "0:02")));
  EXPECT_EQ(session.screen().received().find(" / "), std::string::npos) << "no length written";
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(childKilled());
}

// Ctrl+Z stops the player's whole group with the program, and the job's continuing lets it go on.
TEST_F(StandInPlayer, StopsAndGoesOnWithTheProgramAsAGroup) {
  PtySession session(asJob(options()));
  pid_t job = 0;
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  const KillJobIfLeft guard{job, session.pid()};
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  const pid_t player = play(session, job);
  ASSERT_NE(player, 0);
  EXPECT_TRUE(awayFromTheTerminal(session, job, player));
  session.send("\x1a");  // Ctrl+Z
  EXPECT_TRUE(session.waitFor(
      [&] { return stateOf(job) == 'T' && stateOf(player) == 'T' && stateOf(child_) == 'T'; },
      kDefaultTimeout, "the program, the player and its child stopped"));
  ::kill(job, SIGCONT);
  EXPECT_TRUE(session.waitFor(
      [&] { return stateOf(job) != 'T' && stateOf(player) != 'T' && stateOf(child_) != 'T'; },
      kDefaultTimeout, "all three going on"));
  EXPECT_TRUE(
      session.waitFor([&] { return static_cast<bool>(playingShows(session.screen(), "SONG0001")); },
                      kDefaultTimeout, "row 24 drawn again"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(processGone(player));
  EXPECT_TRUE(childKilled());
}

struct FloodCase {
  const char* name;
  std::string_view script;  // after "#!/bin/sh"
  const char* ending;       // "Esc" or "Sigterm"
};

void PrintTo(const FloodCase& flood, std::ostream* out) {
  *out << flood.name;
}

// The bytes the process has written so far, or -1.
long long bytesWrittenBy(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with("wchar:")) return std::stoll(line.substr(6));
  }
  return -1;
}

// A player that writes on its channel without end (a broken one, or one put in its place): the
// program takes no more of it than a player tells, so that the flood stops at a full pipe, and
// answers keys, shows the time and obeys a signal as though the player were silent.
class FloodingPlayer : public StandInPlayer, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodingPlayer, HoldsNeitherKeysNorSignalsNorTheTime) {
  const FloodCase& c = GetParam();
  elsewhere_.write("bin/melvane-player", "#!/bin/sh\n" + std::string(c.script) + "\n");
  PtySession session(options());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(playingShown(session, "SONG0001"));
  const pid_t player = playerUnder(session.pid());
  ASSERT_NE(player, 0);
  EXPECT_TRUE(session.waitFor(
      [&] {
        const std::optional<int> played = secondsShown(session.screen());
        return played && *played >= 1;
      },
      kDefaultTimeout, "the time counting"))
      << session.screen().rowText(StatusRow);
  const long long written = bytesWrittenBy(player);
  readFor(session, 300ms);
  EXPECT_EQ(bytesWrittenBy(player), written) << "the channel is still being read";
  session.send("?");
  ASSERT_TRUE(session.waitForText("To move, use the cusors keys.")) << "a key answered";
  session.send("x");
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  EXPECT_TRUE(playingShows(session.screen(), "SONG0001"));
  if (std::string_view(c.ending) == "Esc") {
    session.send(keys::kEsc);
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  } else {
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
  }
  EXPECT_TRUE(processGone(player));
}

INSTANTIATE_TEST_SUITE_P(
    Flood, FloodingPlayer,
    ::testing::Values(FloodCase{"RecordsLeftByEsc", "exec yes 'length 1000' >&3", "Esc"},
                      FloodCase{"RecordsLeftBySigterm", "exec yes 'length 1000' >&3", "Sigterm"},
                      FloodCase{"OneEndlessRecordLeftBySigterm", "exec cat /dev/zero >&3",
                                "Sigterm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewWithoutSound, SaysSoWithTheBell) {
  if (SoundBuiltIn) GTEST_SKIP() << "built with sound";
  ScratchDirectory songs;
  songs.writeSongFiles(3);
  PtySession session(startIn(songs.path()));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(session.waitForRowText(StatusRow, "Cannot play SONG0001: built without sound"));
  EXPECT_TRUE(
      session.waitFor([&] { return session.screen().bells() == 1; }, kDefaultTimeout, "the bell"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace melvane::e2e
