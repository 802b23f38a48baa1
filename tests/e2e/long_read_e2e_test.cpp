// SPDX-License-Identifier: MIT
// Long reads of the playlist never hold the program: the holes of a sparse file are passed
// over (a terabyte of nothing loads at once), and a signal during a long read ends it.
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kTerabyte = std::uintmax_t{1} << 40;

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

struct SparseCase {
  const char* name;
  const char* before;  // the line before the hole
  const char* after;   // the line after it
  bool tagsSecond;     // SONG0002 starts out tagged
  bool tagsThird;      // SONG0003 starts out tagged
};

void PrintTo(const SparseCase& c, std::ostream* out) {
  *out << c.name;
}

class SparsePlaylist : public ::testing::TestWithParam<SparseCase> {};

// Before, reading a terabyte of NUL bytes 512 at a time would have taken hours.
TEST_P(SparsePlaylist, ATerabyteHoleLoadsAtOnceAndTheLinesAroundItCount) {
  const SparseCase& c = GetParam();
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  const fs::path list = directory.write("BIG.DAT", c.before);
  std::error_code error;
  fs::resize_file(list, fs::file_size(list) + kTerabyte, error);
  if (error) GTEST_SKIP() << "no terabyte file here: " << error.message();
  append(list, c.after);

  PtySession session(startIn(directory.path(), {"/r", "."}));
  ASSERT_TRUE(session.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
  session.send("big.dat" + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001      SONG0002      SONG0003"));
  EXPECT_EQ(showsTagged(session.screen(), 1, 15), c.tagsSecond);
  EXPECT_EQ(showsTagged(session.screen(), 1, 29), c.tagsThird);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SparsePlaylist,
    ::testing::Values(SparseCase{"NothingButTheHole", "", "", false, false},
                      SparseCase{"LinesOnBothSides", "SONG0002 *\r\n", "SONG0003 *\r\n", true,
                                 true},
                      SparseCase{"HoleFirst", "", "SONG0003 *\r\n", false, true},
                      SparseCase{"HoleLast", "SONG0002 *\r\n", "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SlowCase {
  const char* name;
  int signal;
};

void PrintTo(const SlowCase& c, std::ostream* out) {
  *out << c.name;
}

class SlowPlaylist : public ::testing::TestWithParam<SlowCase> {};

// 256 KB of NUL bytes written out, from a disk that gives 512 bytes every 20 ms: ten seconds
// of reading, which a signal cuts short.
TEST_P(SlowPlaylist, ASignalDuringALongReadEndsTheProgramAtOnce) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  directory.write("SLOW.DAT", std::string(std::size_t{256} * 1024, '\0'));
  PtySession session(
      withFaults(startIn(directory.path(), {"/r", "."}),
                 {{"FAULT_SHIM_SLOW_PATH", "/SLOW.DAT"}, {"FAULT_SHIM_SLOW_MS", "20"}}));
  ASSERT_TRUE(session.waitForRowText(1, kLoaderPrompt.substr(0, kLoaderPrompt.size() - 1)));
  session.send("slow.dat" + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitFor([&] { return hasOpen(session.pid(), "/SLOW.DAT"); }, kDefaultTimeout,
                              "the playlist being read"));

  session.signal(GetParam().signal);
  EXPECT_EQ(session.waitForExit(2s), ExitStatus::killedBy(GetParam().signal));
  EXPECT_FALSE(session.screen().contains("SONG0001")) << "ended before the load was done";
  EXPECT_TRUE(session.terminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(Signals, SlowPlaylist,
                         ::testing::Values(SlowCase{"Term", SIGTERM}, SlowCase{"Hup", SIGHUP},
                                           SlowCase{"Int", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
