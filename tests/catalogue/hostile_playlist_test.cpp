// SPDX-License-Identifier: MIT
// Playlists that are not what the writer makes: binary junk, endless lines, too many lines,
// NULs and Ctrl-Z where nobody expects them. They load as the file channel reads text, or end
// with the failure it defines, never otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalogue/playlist_loader.h"
#include "support/prompt_run.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::PromptRun;
using testing::TempDir;

struct Outcome {
  std::vector<std::string> names;  // the LoadedList's names in use
  std::optional<int> failure;      // the failure number, when loading failed
};

Outcome load(std::string_view contents) {
  TempDir dir;
  dir.write("LIST.DAT", contents);
  PromptRun run(dir.path(), {"LIST.DAT"});
  auto loaded = std::make_unique<LoadedList>();
  Outcome outcome;
  try {
    loadPlaylist(run.console, run.channel, *loaded);
  } catch (const Failure& failure) {
    outcome.failure = failure.number();
    return outcome;
  }
  EXPECT_TRUE(loaded->playlistLoaded);
  for (int i = 1; i <= loaded->loadedCount; ++i) {
    outcome.names.push_back((*loaded)[i]);
  }
  return outcome;
}

std::string bytesFrom(int first, int last) {
  std::string bytes;
  for (int c = first; c <= last; ++c) bytes.push_back(static_cast<char>(c));
  return bytes;
}

std::string randomBytes(unsigned seed, std::size_t count) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(byte(generator)));
  return bytes;
}

TEST(HostilePlaylist, EveryByteValueLoadsAsTextUpToTheFirstCtrlZ) {
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::string> names;
  } cases[] = {
      // 0 is dropped, 10 and 13 end lines, 26 ends the data: 27 to 255 are never read.
      {"0 to 255 in order",
       bytesFrom(0, 255),
       {bytesFrom(1, 9), bytesFrom(11, 12), bytesFrom(14, 25)}},
      // Without the Ctrl-Z the rest is one line, whose first word ends before the blank (32).
      {"0 to 255 but 26",
       bytesFrom(0, 25) + bytesFrom(27, 255),
       {bytesFrom(1, 9), bytesFrom(11, 12), bytesFrom(14, 25) + bytesFrom(27, 31)}},
      {"128 to 255 alone", bytesFrom(128, 255), {bytesFrom(128, 255)}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = load(c.contents);
    EXPECT_EQ(outcome.failure, std::nullopt) << c.name;
    EXPECT_EQ(outcome.names, c.names) << c.name;
  }
}

TEST(HostilePlaylist, RandomBytesLoadWithoutLineEndsNulsOrBlanksInTheNames) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    for (const bool withCtrlZ : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (withCtrlZ ? "" : ", Ctrl-Z taken out"));
      std::string junk = randomBytes(seed, 256 * 1024);
      if (!withCtrlZ) std::replace(junk.begin(), junk.end(), '\x1a', '\x1b');
      const Outcome outcome = load(junk);
      ASSERT_EQ(outcome.failure, std::nullopt);
      ASSERT_FALSE(outcome.names.empty());
      EXPECT_LE(outcome.names.size(), static_cast<std::size_t>(LoadedCapacity));
      for (const std::string& name : outcome.names) {
        EXPECT_EQ(name.find_first_of(std::string("\0\n\r\x1a ", 5)), std::string::npos);
      }
      // Up to the first Ctrl-Z every byte is read: without one, the file holds more lines (one
      // byte in 128 ends a line) than the table has room for.
      if (!withCtrlZ) {
        EXPECT_EQ(outcome.names.size(), static_cast<std::size_t>(LoadedCapacity));
      }
    }
  }
}

TEST(HostilePlaylist, ALineIsAtMostOneTextLongAndALongerOneIsAnIllegalFunctionCall) {
  // The line is collected whole before its first word is taken, so a blank early in it does
  // not save it.
  const struct {
    const char* name;
    std::string contents;
    std::optional<int> failure;
  } cases[] = {
      {"32,767 bytes", std::string(32'767, 'X') + "\r\nNEXT *x*\r\n", std::nullopt},
      {"32,768 bytes", std::string(32'768, 'X') + "\r\n", 5},
      {"100 KB", std::string(100'000, 'X'), 5},
      {"100 KB after a first word", "WORD " + std::string(100'000, 'X') + "\r\n", 5},
  };
  for (const auto& c : cases) {
    const Outcome outcome = load(c.contents);
    EXPECT_EQ(outcome.failure, c.failure) << c.name;
    if (!c.failure) {
      EXPECT_EQ(outcome.names, (std::vector<std::string>{std::string(32'767, 'X'), "NEXT"}))
          << c.name;
    }
  }
}

TEST(HostilePlaylist, OfFiveThousandLinesTheFirstThousandAreRead) {
  std::string contents;
  for (int i = 1; i <= 5000; ++i)
    contents.append("S").append(std::to_string(i)).append("   *x*\r\n");
  const Outcome outcome = load(contents);
  ASSERT_EQ(outcome.failure, std::nullopt);
  ASSERT_EQ(outcome.names.size(), static_cast<std::size_t>(LoadedCapacity));
  EXPECT_EQ(outcome.names.front(), "S1");
  EXPECT_EQ(outcome.names.back(), "S1000");
}

TEST(HostilePlaylist, NulsAreDroppedAndCtrlZEndsTheDataWhereverTheyStand) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string contents;
    std::vector<std::string> names;
  } cases[] = {
      {"NULs inside names", "\0W\0A\0LTZ\0 *WALTZ*\r\nB\0\0\r\n"s, {"WALTZ", "B"}},
      {"a line of NULs names nothing", "\0\0\0\r\nA *A*\r\n"s, {"", "A"}},
      {"a file of NULs is one empty line", "\0\0\0"s, {""}},
      {"a NUL between CR and LF", "A\r\0\nB\r\n"s, {"A", "", "B"}},
      {"a LF then a CR end two lines", "A\n\rB"s, {"A", "", "B"}},
      {"Ctrl-Z in a name",
       "AB\x1a"
       "CD\r\nEF\r\n"s,
       {"AB"}},
      {"Ctrl-Z between CR and LF", "A\r\x1a\nB\r\n"s, {"A"}},
      {"Ctrl-Z first",
       "\x1a"
       "A *A*\r\n"s,
       {}},
      {"NULs then Ctrl-Z",
       "\0\0\x1a"
       "A\r\n"s,
       {""}},
      {"Ctrl-Z in the second block",
       std::string(512, 'X').append("\x1a").append(87, 'X'),
       {std::string(512, 'X')}},
      {"CR at a block's end, LF at the next one's start",
       std::string("A ").append(509, 'x').append("\r\nB\r\n"),
       {"A", "B"}},
  };
  for (const auto& c : cases) {
    const Outcome outcome = load(c.contents);
    EXPECT_EQ(outcome.failure, std::nullopt) << c.name;
    EXPECT_EQ(outcome.names, c.names) << c.name;
  }
}

}  // namespace
}  // namespace melvane
