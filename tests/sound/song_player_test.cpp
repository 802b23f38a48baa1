// SPDX-License-Identifier: MIT
// The song preview through its player process, heard through ALSA's own configuration: for the
// players a test starts, ALSA's "default" device is a file plugin writing into a file or a FIFO
// of the test (on the null device, which takes sound faster than it plays), or a device that
// does not exist. A FIFO the test does not drain holds the player in mid-song.
#include "sound/song_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "support/song_fixtures.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

namespace melvane {

// For gtest's messages (found by argument-dependent lookup, so outside the unnamed namespace).
void PrintTo(PlayStatus status, std::ostream* out) {
  constexpr const char* Names[] = {"Playing",  "Finished", "NotPlayable", "NoBank",
                                   "NoDevice", "NoSound",  "CannotStart"};
  *out << Names[static_cast<int>(status)];
}

namespace {

using testing::bytesOfSong;
using testing::BytesPerSecond;
using testing::Fifo;
using testing::loudShare;

bool processGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Waits until the process has ended, leaving it to be reaped, and gives its end. The wait is
// bounded only so that a fault fails the test instead of hanging it.
std::optional<siginfo_t> awaitEnd(pid_t pid) {
  // Through syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return std::nullopt;
  pollfd watch{handle, POLLIN, 0};
  const bool ended = ::poll(&watch, 1, 20'000) == 1;
  ::close(handle);
  if (!ended) return std::nullopt;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) return std::nullopt;
  return info;
}

// A handler of the test's own, which the player must not inherit.
extern "C" void noteNothing(int) {}

class SongPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
    song_ = temp_.write("WALTZ.ROL", testing::shortSong()).string();
    bank_ = temp_.write("STANDARD.BNK", testing::instrumentBank()).string();
    if (const char* config = std::getenv("ALSA_CONFIG_PATH")) previousConfig_ = config;
  }

  void TearDown() override {
    if (previousConfig_) {
      ::setenv("ALSA_CONFIG_PATH", previousConfig_->c_str(), 1);
    } else {
      ::unsetenv("ALSA_CONFIG_PATH");
    }
  }

  // ALSA's configuration with its "default" device defined by `device`, for the players started
  // from now on. The site's and the user's files, which the system configuration loads through
  // its hooks, could redefine the device, so the hooks are taken out.
  void routeDefault(std::string_view device) {
    ::setenv("ALSA_CONFIG_PATH", temp_.write("asound.conf", testing::alsaConfig(device)).c_str(),
             1);
  }

  void captureInto(const std::string& path) { routeDefault(testing::captureDevice(path)); }

  // Whether the player's channel is readable, within the time given.
  bool channelReadable(int milliseconds = 20'000) {
    return channelReadableOf(player_, milliseconds);
  }
  static bool channelReadableOf(const SongPlayer& player, int milliseconds) {
    pollfd watch{player.channel(), POLLIN, 0};
    return ::poll(&watch, 1, milliseconds) == 1;
  }

  testing::TempDir temp_;
  std::string song_;
  std::string bank_;
  SongPlayer player_{MELVANE_PLAYER};

 private:
  std::optional<std::string> previousConfig_;
};

TEST_F(SongPlayerTest, PlaysTheSongToItsEnd) {
  const std::string capture = (temp_.path() / "capture.raw").string();
  captureInto(capture);
  ASSERT_EQ(player_.start(song_, bank_), PlayStatus::Playing);
  EXPECT_TRUE(player_.playing());
  const pid_t child = player_.child();
  const auto end = awaitEnd(child);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->si_code, CLD_EXITED);
  EXPECT_TRUE(channelReadable()) << "the channel at its end";
  EXPECT_EQ(player_.reap(), PlayStatus::Finished);
  EXPECT_FALSE(player_.playing());
  EXPECT_TRUE(processGone(child));

  const std::string pcm = temp_.read("capture.raw");
  EXPECT_NEAR(static_cast<double>(pcm.size()), bytesOfSong(12), BytesPerSecond / 10.0);
  EXPECT_GT(loudShare(pcm), 0.5);
  EXPECT_EQ(player_.reap(), std::nullopt);
}

TEST_F(SongPlayerTest, StopEndsTheSongInMidCourse) {
  Fifo fifo((temp_.path() / "capture.fifo").string());
  captureInto(fifo.path());
  const std::string longSong = temp_.write("LONG.ROL", testing::rolSong(80)).string();
  ASSERT_EQ(player_.start(longSong, bank_), PlayStatus::Playing);
  const pid_t child = player_.child();
  // Half a second of it, after which the FIFO fills and holds the player.
  const std::string heard = fifo.read(BytesPerSecond / 2);
  ASSERT_EQ(heard.size(), BytesPerSecond / 2U);
  EXPECT_GT(loudShare(heard), 0.5);
  // The player tells the song's length once it has measured it, while it plays on.
  ASSERT_TRUE(channelReadable());
  EXPECT_EQ(player_.reap(), std::nullopt);
  ASSERT_TRUE(player_.length());
  EXPECT_NEAR(player_.length()->count(), (80 * 3 + 1) * 1000.0 / testing::SongTicksPerSecond, 1);
  EXPECT_FALSE(channelReadable(100)) << "nothing more to read while it plays";

  player_.stop();
  EXPECT_EQ(player_.length(), std::nullopt) << "no song, no length";
  EXPECT_FALSE(player_.playing());
  EXPECT_TRUE(processGone(child));
  // Only what was already on its way is left, and then the writer's end.
  const auto rest = fifo.readToEnd();
  ASSERT_TRUE(rest);
  EXPECT_LE(rest->size(), fifo.capacity());
  EXPECT_EQ(player_.reap(), std::nullopt);
  player_.stop();  // a second stop does nothing
}

// The player tells which instruments the song uses and the bank lacks, with the length, as it
// plays: in the song's order, as the song writes them, letters in either case found.
TEST_F(SongPlayerTest, TheInstrumentsTheBankLacksAreTold) {
  Fifo fifo((temp_.path() / "capture.fifo").string());
  captureInto(fifo.path());
  const std::string song =
      temp_
          .write("MIXED.ROL", testing::songOfInstruments({"PIANO1", "sine", "SNARE", "Piano1"}, 80))
          .string();
  ASSERT_EQ(player_.start(song, bank_), PlayStatus::Playing);
  ASSERT_EQ(fifo.read(BytesPerSecond / 2).size(), BytesPerSecond / 2U);
  for (int i = 0; i < 100 && !player_.length(); ++i) {
    ASSERT_TRUE(channelReadable());
    EXPECT_EQ(player_.reap(), std::nullopt);
  }
  ASSERT_TRUE(player_.length());
  EXPECT_EQ(player_.missing(), (MissingInstruments{{"PIANO1", "SNARE"}, 0}));
  player_.stop();
  EXPECT_EQ(player_.missing(), MissingInstruments{}) << "no song, nothing lacking";
}

TEST_F(SongPlayerTest, AnotherSongTakesThePlayersPlace) {
  Fifo fifo((temp_.path() / "capture.fifo").string());
  captureInto(fifo.path());
  const std::string longSong = temp_.write("LONG.ROL", testing::rolSong(80)).string();
  ASSERT_EQ(player_.start(longSong, bank_), PlayStatus::Playing);
  const pid_t first = player_.child();
  ASSERT_FALSE(fifo.read(1).empty());

  captureInto((temp_.path() / "second.raw").string());
  ASSERT_EQ(player_.start(song_, bank_), PlayStatus::Playing);
  EXPECT_TRUE(processGone(first));
  EXPECT_NE(player_.child(), first);
  ASSERT_TRUE(awaitEnd(player_.child()));
  EXPECT_EQ(player_.reap(), PlayStatus::Finished);
  EXPECT_NEAR(static_cast<double>(temp_.read("second.raw").size()), bytesOfSong(12),
              BytesPerSecond / 10.0);
}

struct RefusalCase {
  const char* name;
  std::string song;                 // the song's bytes; none: no such file
  std::optional<std::string> bank;  // the bank's bytes; none: the caller found no bank
  bool device;                      // whether "default" is a device that exists
  PlayStatus expected;
};

TEST_F(SongPlayerTest, EachRefusalComesBackWithItsReason) {
  const RefusalCase cases[] = {
      {"no bank found", testing::shortSong(), std::nullopt, true, PlayStatus::NoBank},
      {"a bank file that is empty", testing::shortSong(), "", true, PlayStatus::NoBank},
      {"garbage for a song", testing::garbageSong(), testing::instrumentBank(), true,
       PlayStatus::NotPlayable},
      {"a song cut off in its header", testing::truncatedSong(), testing::instrumentBank(), true,
       PlayStatus::NotPlayable},
      {"a song cut off in its notes", testing::shortSong().substr(0, 240),
       testing::instrumentBank(), true, PlayStatus::NotPlayable},
      {"garbage and no bank: the song is looked at first", testing::garbageSong(), std::nullopt,
       true, PlayStatus::NotPlayable},
      {"no such device", testing::shortSong(), testing::instrumentBank(), false,
       PlayStatus::NoDevice},
  };
  const std::string capture = (temp_.path() / "capture.raw").string();
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string song = temp_.write("CASE.ROL", c.song).string();
    const std::string bank = c.bank ? temp_.write("CASE.BNK", *c.bank).string() : std::string();
    if (c.device) {
      captureInto(capture);
    } else {
      routeDefault(testing::NoSuchDevice);
    }
    ASSERT_EQ(player_.start(song, bank), PlayStatus::Playing);
    const pid_t child = player_.child();
    ASSERT_TRUE(awaitEnd(child));
    EXPECT_EQ(player_.reap(), c.expected);
    EXPECT_TRUE(processGone(child));
    // The device is set up before the song is parsed, but nothing of the song is played.
    EXPECT_TRUE(!temp_.exists("capture.raw") || temp_.read("capture.raw").empty());
  }

  captureInto(capture);
  ASSERT_EQ(player_.start((temp_.path() / "NOSUCH.ROL").string(), bank_), PlayStatus::Playing);
  ASSERT_TRUE(awaitEnd(player_.child()));
  EXPECT_EQ(player_.reap(), PlayStatus::NotPlayable) << "a song file that is not there";
}

// The program's handlers do not run in the player: it dies of what it is sent (as it would of a
// hostile song), and the program takes that for an unplayable song.
TEST_F(SongPlayerTest, APlayerKilledOrCrashedIsAnUnplayableSong) {
  const std::string longSong = temp_.write("LONG.ROL", testing::rolSong(80)).string();
  struct sigaction caught {};
  caught.sa_handler = noteNothing;
  sigemptyset(&caught.sa_mask);
  struct sigaction previous {};
  ::sigaction(SIGTERM, &caught, &previous);
  // A player built with the sanitizers has their handler for SIGSEGV, which reports and exits
  // 1 (an unplayable song too); without it, it dies of the signal as a release build's does.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  const std::optional<std::string> previousOptions =
      sanitizerOptions ? std::optional<std::string>(sanitizerOptions) : std::nullopt;
  ::setenv("ASAN_OPTIONS", (previousOptions.value_or("") + ":handle_segv=0").c_str(), 1);
  for (const int signo : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(strsignal(signo));
    Fifo fifo((temp_.path() / ("capture" + std::to_string(signo))).string());
    captureInto(fifo.path());
    ASSERT_EQ(player_.start(longSong, bank_), PlayStatus::Playing);
    ASSERT_FALSE(fifo.read(1).empty());
    // The player itself, under its keeper, which then ends as it did.
    const pid_t played = player_.playerProcess();
    ASSERT_GT(played, 0);
    ::kill(played, signo);
    const auto end = awaitEnd(player_.child());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->si_status, signo);
    EXPECT_EQ(player_.reap(), PlayStatus::NotPlayable);
  }
  if (previousOptions) {
    ::setenv("ASAN_OPTIONS", previousOptions->c_str(), 1);
  } else {
    ::unsetenv("ASAN_OPTIONS");
  }
  ::sigaction(SIGTERM, &previous, nullptr);
}

// A player whose channel would outlive it, held by something it forked without exec: its own end
// still ends the song, and what it left goes with it, before the song's end is told.
TEST_F(SongPlayerTest, APlayerThatEndsWhileItsChannelIsHeldStillEnds) {
  const std::string player =
      temp_.write("player", "#!/bin/sh\nsleep 60 &\necho $! >\"$0.child\"\nexit 65\n").string();
  ::chmod(player.c_str(), 0700);
  SongPlayer holding(player);
  ASSERT_EQ(holding.start(song_, bank_), PlayStatus::Playing);
  const auto end = awaitEnd(holding.child());
  ASSERT_TRUE(end);
  const pid_t child = std::stoi(temp_.read("player.child"));
  EXPECT_TRUE(processGone(child)) << "the forked sleep ended before the player's keeper";
  EXPECT_TRUE(channelReadableOf(holding, 100)) << "so the channel is at its end";
  EXPECT_EQ(holding.reap(), PlayStatus::NotPlayable);
  EXPECT_FALSE(holding.playing());
}

struct FloodCase {
  const char* name;
  const char* script;
  std::optional<std::chrono::milliseconds> length;
};

// A broken or substituted player that writes on its channel without end: the channel is read
// for a bounded number of wake-ups, until the records are in or as much as a player tells has
// come, and then wakes nothing more while the player lives; what was told stands, and the song
// still stops.
TEST_F(SongPlayerTest, AFloodingPlayerWakesTheProgramOnlyABoundedNumberOfTimes) {
  const FloodCase cases[] = {
      {"records without end", "exec yes 'length 1000' >&3", std::chrono::milliseconds(1000)},
      {"lines that are no records", "exec yes >&3", std::nullopt},
      {"a record that never ends", "exec cat /dev/zero >&3", std::nullopt},
  };
  for (const FloodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        temp_.write("flooding", std::string("#!/bin/sh\n") + c.script + "\n").string();
    ::chmod(path.c_str(), 0700);
    SongPlayer flooding(path);
    ASSERT_EQ(flooding.start(song_, bank_), PlayStatus::Playing);
    ASSERT_TRUE(channelReadableOf(flooding, 20'000)) << "the flood begun";
    std::size_t wakeUps = 0;
    do {
      EXPECT_EQ(flooding.reap(), std::nullopt) << "it plays on";
    } while (++wakeUps <= PlayerReports::ChannelLimit && channelReadableOf(flooding, 300));
    EXPECT_LE(wakeUps, PlayerReports::ChannelLimit) << "the channel read without end";
    EXPECT_TRUE(flooding.playing());
    EXPECT_EQ(flooding.length(), c.length);
    const pid_t child = flooding.child();
    flooding.stop();
    EXPECT_TRUE(processGone(child));
  }
}

// Whoever started the program may have left SIGCHLD ignored, which would have the system throw
// the player's status away: while the player lives, it is not ignored, and the refusal's reason
// comes back.
TEST_F(SongPlayerTest, ARefusalIsToldEvenWhereSigchldWasIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGCHLD, &ignore, &before);
  {
    SongPlayer player(MELVANE_PLAYER);
    captureInto((temp_.path() / "capture.raw").string());
    ASSERT_EQ(player.start(song_, ""), PlayStatus::Playing);
    pollfd watch{player.channel(), POLLIN, 0};
    ASSERT_EQ(::poll(&watch, 1, 20'000), 1);
    EXPECT_EQ(player.reap(), PlayStatus::NoBank);
  }
  struct sigaction after {};
  ::sigaction(SIGCHLD, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "given back as found";
}

// Should the program die without stopping it, the player goes with it.
TEST_F(SongPlayerTest, ThePlayerDiesWithTheProgram) {
  Fifo fifo((temp_.path() / "capture.fifo").string());
  captureInto(fifo.path());
  const std::string longSong = temp_.write("LONG.ROL", testing::rolSong(80)).string();
  // The orphaned player comes to this process, so that its end can be seen.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int toTest[2];
  int toProgram[2];
  ASSERT_EQ(::pipe(toTest), 0);
  ASSERT_EQ(::pipe(toProgram), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    SongPlayer player(MELVANE_PLAYER);
    player.start(longSong, bank_);
    const pid_t child = player.child();
    [[maybe_unused]] const ssize_t n = ::write(toTest[1], &child, sizeof child);
    char ready = 0;
    [[maybe_unused]] const ssize_t m = ::read(toProgram[0], &ready, 1);
    ::_exit(0);  // without stop(), as when the program is killed
  }
  pid_t child = 0;
  ASSERT_EQ(::read(toTest[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  ASSERT_FALSE(fifo.read(1).empty()) << "the player did not begin";
  ASSERT_EQ(::write(toProgram[1], "", 1), 1);
  ::waitpid(program, nullptr, 0);
  const auto end = awaitEnd(child);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->si_code, CLD_KILLED);
  EXPECT_EQ(end->si_status, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  for (const int fd : {toTest[0], toTest[1], toProgram[0], toProgram[1]}) ::close(fd);
}

// No player found beside the program: as in a build without sound, and nothing is started.
TEST(SongPlayerWithoutPlayer, RefusesAtOnceAndStartsNothing) {
  SongPlayer player("");
  EXPECT_FALSE(player.available());
  EXPECT_EQ(player.start("/no/such/song.rol", ""), PlayStatus::NoSound);
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.child(), 0);
  EXPECT_EQ(player.reap(), std::nullopt);
  EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "no child at all";
}

// A player gone (or broken) since it was found: the song is not at fault, so the program is
// told that it cannot play at all.
TEST_F(SongPlayerTest, APlayerThatCannotBeStartedMeansNoSound) {
  const std::string notAProgram = temp_.write("melvane-player", "not a program\n").string();
  for (const std::string& path : {(temp_.path() / "gone").string(), notAProgram}) {
    SCOPED_TRACE(path);
    SongPlayer player(path);
    ASSERT_EQ(player.start(song_, bank_), PlayStatus::Playing);
    ASSERT_TRUE(awaitEnd(player.child()));
    EXPECT_EQ(player.reap(), PlayStatus::NoSound);
  }
}

TEST(SongPlayerWithoutSound, RefusesAtOnceAndStartsNothing) {
  if (soundBuiltIn()) GTEST_SKIP() << "built with sound";
  SongPlayer player(MELVANE_PLAYER);
  EXPECT_EQ(player.start("/no/such/song.rol", ""), PlayStatus::NoSound);
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.child(), 0);
  EXPECT_EQ(player.reap(), std::nullopt);
}

}  // namespace
}  // namespace melvane
