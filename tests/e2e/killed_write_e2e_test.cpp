// SPDX-License-Identifier: MIT
// SIGKILL at every step of a real write of the playlist: each time the directory holds the old
// playlist or the new one, whole, and nothing else; the one exception is a kill between giving
// a replacement its hidden name and renaming it, which leaves that name (with the new playlist
// whole in it). Where the file system has no unnamed files, the hidden file is there from the
// start, and the same holds.
#include <signal.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"

namespace melvane::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kTags = 30;  // 780 bytes: two writes of the channel's buffer

struct KillCase {
  const char* name;
  bool replacing;     // LIST.DAT holds an old playlist
  bool throughLink;   // the name typed, PLAY.DAT, is a symbolic link to LIST.DAT
  bool unnamedFiles;  // the file system makes unnamed files (O_TMPFILE)
};

void PrintTo(const KillCase& c, std::ostream* out) {
  *out << c.name;
}

// The last step the log names: its call and its path.
std::pair<std::string, std::string> lastStep(const std::string& log) {
  std::istringstream lines(log);
  std::string number;
  std::string call;
  std::string path;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream(line) >> number >> call >> path;
  }
  return {call, path};
}

class KilledWrite : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledWrite, LeavesTheOldPlaylistOrTheNewOneWholeAndNoOtherFile) {
  const KillCase& c = GetParam();
  const std::string old = playlistLine("SONG0040");
  const std::string written = playlistOfFirstSongs(kTags);
  int kills = 0;
  int filesLeft = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    ScratchDirectory directory;
    ScratchDirectory elsewhere;
    directory.writeSongFiles(40);
    if (c.replacing) directory.write("LIST.DAT", old);
    if (c.throughLink) fs::create_symlink("LIST.DAT", directory.path() / "PLAY.DAT");
    const fs::path songs = fs::canonical(directory.path());
    const fs::path log = elsewhere.path() / "steps";
    const auto before = filesIn(songs);
    auto finished = before;
    finished["LIST.DAT"] = written;

    PtySession session(
        withFaults(startIn(songs), {{"FAULT_SHIM_STEP_DIR", songs.string()},
                                    {"FAULT_SHIM_STEP_LOG", log.string()},
                                    {"FAULT_SHIM_KILL_AFTER", std::to_string(step)},
                                    {"FAULT_SHIM_TMPFILE", c.unnamedFiles ? "allow" : "refuse"}}));
    ASSERT_TRUE(writePlaylist(session, kTags, c.throughLink ? "play.dat" : "list.dat"));
    const ExitStatus ended = session.waitForExit();
    auto after = filesIn(songs);
    if (ended == ExitStatus::exited(0)) {
      EXPECT_EQ(after, finished) << "the write finished";
      EXPECT_GT(kills, 3) << "the steps of the write were found";
      break;
    }
    ASSERT_EQ(ended, ExitStatus::killedBy(SIGKILL));
    ++kills;

    // Whatever else is there must be the hidden name of a replacement.
    const auto [call, path] = lastStep(readFile(log));
    for (auto entry = after.begin(); entry != after.end();) {
      if (before.contains(entry->first) || entry->first == "LIST.DAT") {
        ++entry;
        continue;
      }
      ++filesLeft;
      EXPECT_TRUE(entry->first.starts_with(".LIST.DAT.")) << "a stray " << entry->first;
      if (c.unnamedFiles) {
        EXPECT_TRUE(c.replacing && call == "linkat" && path.ends_with("/" + entry->first))
            << entry->first << " left after " << call << " " << path;
        EXPECT_EQ(entry->second, written) << "the hidden file holds the new playlist whole";
      } else {
        EXPECT_TRUE(written.starts_with(entry->second)) << "the hidden file holds what was written";
      }
      entry = after.erase(entry);
    }
    if (after != before) {
      EXPECT_EQ(after, finished) << "the old playlist or the new one, whole";
    }
  }
  RecordProperty("kills", kills);
  RecordProperty("files_left", filesLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledWrite,
    ::testing::Values(KillCase{"NewPlaylist", false, false, true},
                      KillCase{"OverAnOldOne", true, false, true},
                      KillCase{"ThroughASymbolicLink", true, true, true},
                      KillCase{"NewPlaylistWithoutUnnamedFiles", false, false, false},
                      KillCase{"OverAnOldOneWithoutUnnamedFiles", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
