// SPDX-License-Identifier: MIT
// The song directory changing between the count and the scan.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <filesystem>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {

namespace fs = std::filesystem;
namespace {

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
