// SPDX-License-Identifier: MIT
#include "playlist/playlist_writer.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/program_end.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;
using testing::TempDir;
using testing::WorkingDirectory;

// Runs the writer in the directory with the typed name; returns how it ended.
ProgramEnd::Way writeIn(const TempDir& dir, const PageGrid& grid, std::string_view typed,
                        const LoadedList& loaded = {}) {
  const WorkingDirectory cwd(dir.path());
  ScriptedTerminal terminal;
  terminal.type(typed);
  terminal.type(characterKey(keycode::Enter));
  Console console(terminal);
  const DosDrive drive;
  FileChannel channel(drive);
  try {
    writePlaylist(console, channel, grid, loaded);
  } catch (const ProgramEnd& end) {
    return end.way;
  }
}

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
  EXPECT_FALSE(dir.exists("mylist.dat"));
}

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
  try {
    writeIn(dir, *grid, "nodir\\list.dat");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 76);
  }
  EXPECT_EQ(dir.read("KEEP.DAT"), "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace melvane
