// SPDX-License-Identifier: MIT
// The order of a run of the tagged songs: where it starts from the cursor, which song follows as
// the tags stand when one ends, and the "K of N" row 24 shows.
#include "preview/run_order.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace melvane {
namespace {

// Songs in page order by their tags: 'x' tagged, '-' not.
class Tags final : public SongList {
 public:
  explicit Tags(std::string tags) : tags_(std::move(tags)) {}
  std::size_t size() const noexcept override { return tags_.size(); }
  std::string_view name(std::size_t) const noexcept override { return "S"; }
  bool tagged(std::size_t song) const noexcept override { return tags_[song] == 'x'; }

 private:
  std::string tags_;
};

constexpr std::optional<std::size_t> None = std::nullopt;

TEST(RunOrder, WhereTheRunStarts) {
  const struct {
    const char* what;
    const char* tags;
    std::size_t cursor;
    std::optional<std::size_t> first;
  } cases[] = {
      {"the song under the cursor when it is tagged", "x-x-x", 2, 2},
      {"else the first tagged song after it", "x--x-", 1, 3},
      {"else the first tagged song of all", "-x-x-", 4, 1},
      {"the last song, tagged", "----x", 4, 4},
      {"from the first song", "--x--", 0, 2},
      {"nothing tagged", "-----", 2, None},
      {"no songs at all", "", 0, None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstOfRun(Tags(c.tags), c.cursor), c.first) << c.what;
  }
}

TEST(RunOrder, TheNextSongAsTheTagsStandWhenOneEnds) {
  const struct {
    const char* what;
    const char* tags;  // as they stand when the song ends
    std::size_t ended;
    std::optional<std::size_t> next;
  } cases[] = {
      {"the next tagged song", "x-x-x", 0, 2},
      {"untagged songs between are passed over", "x---x", 0, 4},
      {"after the last tagged song the run ends", "x-x--", 2, None},
      {"it does not go round to the first", "xx--x", 4, None},
      {"a song tagged meanwhile after the one playing joins", "x-xx-", 2, 3},
      {"the song that ended untagged meanwhile: still the next after it", "x-x-x", 1, 2},
      {"the next song untagged meanwhile is passed over", "x---x", 2, 4},
      {"a song tagged meanwhile before the one playing does not", "xx---", 2, None},
      {"the last song ended", "xxxxx", 4, None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nextOfRun(Tags(c.tags), c.ended), c.next) << c.what;
  }
}

TEST(RunOrder, KOfN) {
  const struct {
    const char* what;
    const char* tags;
    std::size_t song;
    std::optional<RunPlace> place;
  } cases[] = {
      {"the first of three", "x-x-x", 0, RunPlace{1, 3}},
      {"the second", "x-x-x", 2, RunPlace{2, 3}},
      {"the last", "x-x-x", 4, RunPlace{3, 3}},
      {"one tagged meanwhile before it counts", "xxx-x", 2, RunPlace{3, 4}},
      {"one untagged meanwhile after it counts", "x-x--", 2, RunPlace{2, 2}},
      {"the only one", "--x--", 2, RunPlace{1, 1}},
      // Untagged while it plays, it has no place, whatever the others' tags say.
      {"the song itself untagged meanwhile, others tagged", "x-x-x", 3, std::nullopt},
      {"untagged meanwhile, the first of the run", "--x-x", 0, std::nullopt},
      {"untagged meanwhile, the last tagged before it", "x-x--", 4, std::nullopt},
      {"untagged meanwhile, no song tagged at all", "-----", 2, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placeInRun(Tags(c.tags), c.song), c.place) << c.what;
  }
}

}  // namespace
}  // namespace melvane
