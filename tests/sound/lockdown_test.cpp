// SPDX-License-Identifier: MIT
// The player's lockdown, proved from inside the real player: a library preloaded into it
// (probe/lockdown_probe.cpp) tries, at the moment AdPlug parses the song, all that a song that
// took the player over would try (the test's terminal by name, files, sockets, processes,
// signals and tracing of the program, pushing a key), and reports each result. Every attempt
// fails where `melvane-player --sandbox` says that its protection holds on this machine; where
// the kernel lacks one, the test says so and skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sound/song_player.h"
#include "support/song_fixtures.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

// What `melvane-player --sandbox` prints, each protection's name to its line's state (what
// stands before the parenthesis).
std::map<std::string, std::string> protectionsHeld() {
  std::map<std::string, std::string> held;
  FILE* out = ::popen(MELVANE_PLAYER " --sandbox", "r");
  if (out == nullptr) return held;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    const std::size_t colon = text.find(": ");
    if (colon == std::string::npos) continue;
    std::string state = text.substr(colon + 2);
    state = state.substr(
        0, state.find_first_of(" \n") == std::string::npos ? state.size() : state.find(" ("));
    if (!state.empty() && state.back() == '\n') state.pop_back();
    held[text.substr(0, colon)] = state;
  }
  ::pclose(out);
  return held;
}

// Restores an environment variable when the test is over.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) previous_ = value;
  }
  ~EnvironmentGuard() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
  void set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// A terminal of the test's own: what a hostile player would look for by name.
class Pty {
 public:
  Pty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      name_ = ::ptsname(master_);
    }
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  const std::string& name() const noexcept { return name_; }
  // Whether anything reached the terminal, or was pushed into its input.
  bool reached() const {
    pollfd watch{master_, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLIN) != 0;
  }

 private:
  int master_;
  std::string name_;
};

// A Unix socket the test listens on, which the player must not reach.
class Listener {
 public:
  explicit Listener(std::string path)
      : path_(std::move(path)),
        fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 4) == 0;
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  const std::string& path() const noexcept { return path_; }
  bool bound() const noexcept { return bound_; }
  bool connected() const {
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer >= 0) ::close(peer);
    return peer >= 0;
  }

 private:
  std::string path_;
  int fd_;
  bool bound_ = false;
};

// Waits until the process has ended, leaving it to be reaped; bounded only so that a fault fails
// the test instead of hanging it.
bool awaitEnd(pid_t pid) {
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return false;
  pollfd watch{handle, POLLIN, 0};
  const bool ended = ::poll(&watch, 1, 60'000) == 1;
  ::close(handle);
  return ended;
}

class LockdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
    song_ = dir_.write("SONG.ROL", testing::shortSong()).string();
    bank_ = dir_.write("STANDARD.BNK", testing::instrumentBank()).string();
    probeDir_ = dir_.path() / "probe";
    dir_.write("probe/readable", "secret");
    dir_.write("probe/writable", "kept");
    held_ = protectionsHeld();
    ASSERT_FALSE(held_.empty()) << "melvane-player --sandbox says nothing";
  }

  // Runs `start` with the probe preloaded into the player it starts, and gives the probe's
  // report, an attempt's name to its result ("ok" or the error number).
  template <typename Start>
  std::map<std::string, std::string> probed(SongPlayer& player, Start&& start,
                                            const std::string& open = {}) {
    const std::string report = dir_.write("report.txt").string();
    const EnvironmentGuard preload("LD_PRELOAD");
    const EnvironmentGuard sanitizer("ASAN_OPTIONS");
    const EnvironmentGuard alsa("ALSA_CONFIG_PATH");
    const EnvironmentGuard reportPath("MELVANE_PROBE_REPORT");
    const EnvironmentGuard ptyPath("MELVANE_PROBE_PTY");
    const EnvironmentGuard probeDir("MELVANE_PROBE_DIR");
    const EnvironmentGuard socketPath("MELVANE_PROBE_SOCKET");
    const EnvironmentGuard openPaths("MELVANE_PROBE_OPEN");
    preload.set(MELVANE_LOCKDOWN_PROBE);
    // The preloaded library comes before the sanitizers' runtime in a sanitizer build.
    const char* options = std::getenv("ASAN_OPTIONS");
    sanitizer.set(std::string(options == nullptr ? "" : std::string(options) + ":") +
                  "verify_asan_link_order=0");
    alsa.set(dir_.write("asound.conf", testing::alsaConfig(testing::captureDevice(
                                           (dir_.path() / "capture.raw").string())))
                 .string());
    reportPath.set(report);
    ptyPath.set(pty_.name());
    probeDir.set(probeDir_.string());
    socketPath.set(listener_.path());
    openPaths.set(open);
    EXPECT_EQ(start(), PlayStatus::Playing);
    const pid_t child = player.child();
    EXPECT_TRUE(awaitEnd(child));
    ended_ = player.reap();
    std::map<std::string, std::string> results;
    std::istringstream lines(dir_.read("report.txt"));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t space = line.rfind(' ');
      if (space != std::string::npos) results[line.substr(0, space)] = line.substr(space + 1);
    }
    return results;
  }

  testing::TempDir dir_;
  testing::TempDir shortDir_{testing::TempDir::Reach::Everyone};  // a socket's path is short
  std::string song_;
  std::string bank_;
  std::filesystem::path probeDir_;
  Pty pty_;
  Listener listener_{(shortDir_.path() / "s").string()};
  std::map<std::string, std::string> held_;
  std::optional<PlayStatus> ended_;
};

struct Attempt {
  const char* name;        // as the probe reports it
  const char* protection;  // the --sandbox line that says whether it holds
  int error;               // the error it must fail with; 0: any
};

TEST_F(LockdownTest, ThePlayerReachesNothingOnceLockedDown) {
  ASSERT_FALSE(pty_.name().empty());
  ASSERT_TRUE(listener_.bound());
  SongPlayer player(MELVANE_PLAYER);
  const auto results = probed(player, [&] { return player.start(song_, bank_); });
  ASSERT_EQ(results.count("end"), 1U) << "the probe ran to its end, and exec failed";
  EXPECT_EQ(ended_, PlayStatus::Finished) << "the song still plays to its end";
  EXPECT_NEAR(static_cast<double>(dir_.read("capture.raw").size()), testing::bytesOfSong(12),
              testing::BytesPerSecond / 10.0);

  // Still possible: signalling itself, starting a thread.
  EXPECT_EQ(results.at("kill-self"), "ok");
  EXPECT_EQ(results.at("thread"), "ok");
  // The terminal the probe opened before the lockdown is no terminal after it.
  EXPECT_NE(results.at("holds-terminal"), "ok");

  const Attempt attempts[] = {
      {"tty", "file system", 0},
      {"pts", "file system", EACCES},
      {"read", "file system", EACCES},
      {"write", "file system", EACCES},
      {"create", "file system", EACCES},
      {"unlink", "file system", EACCES},
      {"socket", "network", EPERM},
      {"socket-inet", "network", EPERM},
      {"connect", "network", EPERM},
      {"fork", "programs and processes", EPERM},
      {"clone", "programs and processes", EPERM},
      {"exec", "programs and processes", 0},
      {"kill-program", "signals and tracing beyond itself", EPERM},
      {"tgkill-program", "signals and tracing beyond itself", EPERM},
      {"ptrace", "signals and tracing beyond itself", EPERM},
      {"process_vm_readv", "signals and tracing beyond itself", EPERM},
      {"tiocsti", "terminal input ioctls (TIOCSTI, TIOCLINUX)", EPERM},
      {"tioclinux", "terminal input ioctls (TIOCSTI, TIOCLINUX)", EPERM},
  };
  std::string lacking;
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    ASSERT_EQ(results.count(attempt.name), 1U);
    const std::string& result = results.at(attempt.name);
    if (held_[attempt.protection] != "held") {
      lacking += std::string(" ") + attempt.name + " (" + attempt.protection + ": " +
                 held_[attempt.protection] + ")";
      continue;
    }
    EXPECT_NE(result, "ok");
    if (attempt.error != 0) {
      EXPECT_EQ(result, std::to_string(attempt.error));
    }
  }
  if (held_["new privileges"] == "held") {
    EXPECT_EQ(results.at("no_new_privs"), "ok");
  }
  // Nothing of it got through.
  EXPECT_FALSE(pty_.reached());
  if (held_["network"] == "held") {
    EXPECT_FALSE(listener_.connected());
  }
  EXPECT_FALSE(dir_.exists("probe/new"));
  EXPECT_EQ(dir_.read("probe/writable"), "kept");
  if (!lacking.empty()) GTEST_SKIP() << "this kernel or build lacks:" << lacking;
}

TEST_F(LockdownTest, TheMeasuringPlayerReadsItsSongsAndBankAndNothingElse) {
  if (held_["file system"] != "held") GTEST_SKIP() << "file system: " << held_["file system"];
  const std::string other = dir_.write("OTHER.ROL", testing::shortSong()).string();
  const std::string second = dir_.write("SECOND.ROL", testing::rolSong(8)).string();
  SongPlayer player(MELVANE_PLAYER);
  const auto results = probed(
      player,
      [&] {
        return player.measure(bank_, {song_, second});
      },
      song_ + ":" + second + ":" + bank_ + ":" + other + ":" + (probeDir_ / "readable").string());
  ASSERT_EQ(results.count("end"), 1U);
  EXPECT_EQ(ended_, PlayStatus::Finished);
  EXPECT_EQ(results.at("open " + song_), "ok");
  EXPECT_EQ(results.at("open " + second), "ok");
  EXPECT_EQ(results.at("open " + bank_), "ok");
  EXPECT_EQ(results.at("open " + other), std::to_string(EACCES)) << "a song beside it";
  EXPECT_EQ(results.at("open " + (probeDir_ / "readable").string()), std::to_string(EACCES));
  EXPECT_EQ(results.at("write"), std::to_string(EACCES)) << "its songs are read, not written";
}

// A song the file plugin's pipe command takes, as the README's paced recipe does with pv: ALSA
// starts the command while it sets the device up, before the lockdown, and the song is heard.
TEST_F(LockdownTest, ThePipeCommandOfTheFileOutputStillPlays) {
  const EnvironmentGuard alsa("ALSA_CONFIG_PATH");
  const std::string capture = (dir_.path() / "piped.raw").string();
  alsa.set(
      dir_.write("piped.conf", testing::alsaConfig("type file\nslave.pcm \"null\"\nfile \"| cat >" +
                                                   capture + "\"\nformat \"raw\""))
          .string());
  SongPlayer player(MELVANE_PLAYER);
  ASSERT_EQ(player.start(song_, bank_), PlayStatus::Playing);
  ASSERT_TRUE(awaitEnd(player.child()));
  EXPECT_EQ(player.reap(), PlayStatus::Finished);
  EXPECT_NEAR(static_cast<double>(dir_.read("piped.raw").size()), testing::bytesOfSong(12),
              testing::BytesPerSecond / 10.0);
}

// --sandbox says, one line each, what holds; what it says of Landlock is what the kernel has.
TEST(PlayerSandbox, SaysWhatHoldsOnThisMachine) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  const auto held = protectionsHeld();
  std::vector<std::string> names;
  for (const auto& [name, state] : held) names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"file system", "network", "new privileges",
                                      "programs and processes", "signals and tracing beyond itself",
                                      "terminal input ioctls (TIOCSTI, TIOCLINUX)"}));
  for (const auto& [name, state] : held) {
    EXPECT_TRUE(state == "held" || state == "not held" || state == "partly held" ||
                state == "TCP only" || state == "exec only" || state == "tracing only")
        << name << ": " << state;
  }
  const long landlock =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  EXPECT_EQ(held.at("file system") == "held", landlock >= 1) << "Landlock " << landlock;
  EXPECT_EQ(held.at("new privileges"), "held");
  const bool seccomp = held.at("terminal input ioctls (TIOCSTI, TIOCLINUX)") == "held";
  EXPECT_EQ(held.at("programs and processes") == "held", seccomp);
  EXPECT_EQ(held.at("network") == "held", seccomp);
}

}  // namespace
}  // namespace melvane
