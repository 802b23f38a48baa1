// SPDX-License-Identifier: MIT
// The browser's song preview made real: the song under the cursor, found beside its bank by
// the file services' name rules, played by the sound room's player process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "browser/song_preview.h"
#include "files/dos_drive.h"
#include "sound/song_player.h"

namespace melvane {

// The instrument bank the songs of a directory take their instruments from, beside them.
inline constexpr std::string_view BankName = "STANDARD.BNK";

class SoundPreview final : public SongPreview {
 public:
  // searchPath: where the songs were found ("", or ending in "\" or ":"); player: the player
  // program's path, empty when there is none (every song is then "built without sound").
  SoundPreview(const DosDrive& drive, std::string searchPath, std::string player);

  PreviewStatus toggle(std::string_view name) override;
  std::optional<PreviewStatus> news() override;
  void stop() noexcept override;

  // The player's process while a song plays, else 0: for the benchmarks.
  pid_t player() const noexcept { return player_.child(); }

 private:
  PlayStatus start(std::string_view name);

  const DosDrive& drive_;
  std::string searchPath_;
  SongPlayer player_;
  std::string playing_;  // the name of the song last started
};

}  // namespace melvane
