// SPDX-License-Identifier: MIT
#include "catalogue/playlist_loader.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/prompt_run.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::PromptRun;
using testing::TempDir;

// Writes small playlist files into a temporary directory, loads them through loadPlaylist with a
// scripted file name, and checks the slots that come out. loadFile is the shared path: it answers
// the prompt with the typed name, fills a LoadedList and hands it back in Loaded, whose names()
// reads slots 1 to loadedCount. The isLoaded test needs no file and fills a list by hand.
struct Loaded {
  std::unique_ptr<LoadedList> list = std::make_unique<LoadedList>();
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (int i = 1; i <= list->loadedCount; ++i) {
      result.push_back((*list)[i]);
    }
    return result;
  }
};

Loaded loadFile(const TempDir& dir, std::string_view typed) {
  PromptRun run(dir.path(), {typed});
  Loaded loaded;
  // A missing file throws out of this call, so the lines below run only after a load that
  // succeeded.
  loadPlaylist(run.console, run.channel, *loaded.list);
  EXPECT_THROW(run.channel.openInput("OTHER"), Failure) << "the channel stays open";
  return loaded;
}

TEST(PlaylistLoader, KeepsTheFirstWordOfEveryLine) {
  // A name ends at the first blank, so " LEAD" gives an empty name just as an empty line does, and
  // both still take a slot. A last line without a line end counts too.
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::string> names;
  } cases[] = {
      {"written by the writer", "WALTZ         *WALTZ*\r\nB             *B*\r\n", {"WALTZ", "B"}},
      {"empty file", "", {}},
      {"hand-written, LF only", "bach\nTANGO x\n", {"bach", "TANGO"}},
      {"no space and empty lines", "ALONE\r\n\r\n LEAD\r\nLAST", {"ALONE", "", "", "LAST"}},
      {"duplicates take two slots", "A *A*\r\nA *A*\r\n", {"A", "A"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("LIST.DAT", c.contents);
    const Loaded loaded = loadFile(dir, "list.dat");  // typed in small letters
    EXPECT_EQ(loaded.names(), c.names) << c.name;
    EXPECT_TRUE(loaded.list->playlistLoaded) << c.name;
  }
}

TEST(PlaylistLoader, ReadsAsManyLinesAsTheWriterCanWriteAndNoMore) {
  TempDir dir;
  std::string contents;
  // Line i is named Ni, so the name in the last slot tells which line filled it: N1000 is kept,
  // N1001 to N1005 are dropped without a failure.
  for (int i = 1; i <= LoadedCapacity + 5; ++i)
    contents.append("N").append(std::to_string(i)).append(" *x*\r\n");
  dir.write("BIG.DAT", contents);
  const Loaded loaded = loadFile(dir, "BIG.DAT");
  ASSERT_EQ(loaded.list->loadedCount, LoadedCapacity);
  EXPECT_EQ((*loaded.list)[LoadedCapacity], "N1000");
}

TEST(PlaylistLoader, AMissingFileIsFileNotFound) {
  TempDir dir;
  try {
    loadFile(dir, "nothere.dat");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 53);
  }
}

TEST(IsLoaded, ExactComparison) {
  LoadedList loaded;
  // The slots are filled before the count is raised, which shows that loadedCount and not the slot
  // contents bounds the search.
  loaded[1] = "WALTZ";
  loaded[2] = "";
  EXPECT_FALSE(isLoaded(loaded, "WALTZ"));  // nothing counted yet
  loaded.loadedCount = 2;
  EXPECT_TRUE(isLoaded(loaded, "WALTZ"));
  EXPECT_FALSE(isLoaded(loaded, "waltz"));
  EXPECT_FALSE(isLoaded(loaded, "WALTZ "));
  EXPECT_FALSE(isLoaded(loaded, "TANGO"));
}

}  // namespace
}  // namespace melvane
