// SPDX-License-Identifier: MIT
// The song preview as the browser sees it: "p" plays the song under the cursor, "a" the tagged
// songs in turn, and row 24 tells how it stands. The browser knows no sound; the driver hands it
// the one that plays.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace melvane {

// What rows 24 and 25 are to show of the preview.
struct PreviewStatus {
  std::string line;   // row 24's text; empty when the row is to be blank
  bool bell = false;  // a refusal: the song cannot be played, and the line says why
  // Row 25's text: the instruments the song playing uses and its bank lacks; empty for none.
  std::string lacking{};
  // News of the key that asked ("t"), which stands until the next key as a refusal does.
  bool untilKey = false;
  friend bool operator==(const PreviewStatus&, const PreviewStatus&) = default;
};

// The songs of the grid in page order, each with its tag as it stands when asked: what a run of
// the tagged songs goes through.
class SongList {
 public:
  virtual std::size_t size() const noexcept = 0;
  virtual std::string_view name(std::size_t song) const noexcept = 0;
  virtual bool tagged(std::size_t song) const noexcept = 0;

 protected:
  ~SongList() = default;
};

class SongPreview {
 public:
  SongPreview() = default;
  SongPreview(const SongPreview&) = delete;
  SongPreview& operator=(const SongPreview&) = delete;
  virtual ~SongPreview() = default;

  // Plays the song of that name from the grid, or stops it when it is the one playing (a song
  // that plays is stopped first).
  // A run of the tagged songs ends with it.
  virtual PreviewStatus toggle(std::string_view name) = 0;
  // Plays the tagged songs of `songs` in turn, from `from` (see run_order.h); a song playing is
  // stopped first. The songs are asked again whenever a song ends, so they must stay until the
  // run is over or stop() is called.
  virtual PreviewStatus playTagged(const SongList& songs, std::size_t from) = 0;
  // The tags have changed: row 24 anew when it counts them (a run plays), else nothing.
  virtual std::optional<PreviewStatus> tagsChanged() { return std::nullopt; }
  // "t": how long the tagged songs of `songs` play in all. Row 24's answer when it is known at
  // once; else nothing yet, and news() tells it once found, and meanwhile how far finding it
  // has come. The songs are asked only here.
  virtual std::optional<PreviewStatus> measureTagged(const SongList&) { return std::nullopt; }
  // A key came: the measuring ends unseen, and the answer of "t" that stands is taken away; row
  // 24 anew when it showed either, else nothing.
  virtual std::optional<PreviewStatus> keyCame() { return std::nullopt; }
  // What the browser's key wait is to wake for, so that news() may have something to tell: the
  // player's descriptor, a time to look again; nothing while no song plays.
  virtual Watch watch() const = 0;
  // What changed since the last look, asked when the key wait woke for watch(): the song
  // played to its end, or it turned out that it cannot be played. Nothing when nothing changed.
  virtual std::optional<PreviewStatus> news() = 0;
  // Stops the song playing, if any; nothing is left of it.
  virtual void stop() noexcept = 0;
};

// For a browser without sound at all: "p" is a key like any other outside the table.
class NoPreview final : public SongPreview {
 public:
  PreviewStatus toggle(std::string_view) override { return {}; }
  PreviewStatus playTagged(const SongList&, std::size_t) override { return {}; }
  Watch watch() const override { return {}; }
  std::optional<PreviewStatus> news() override { return std::nullopt; }
  void stop() noexcept override {}
};

}  // namespace melvane
