// SPDX-License-Identifier: MIT
// The browser's song preview made real: the song under the cursor and its bank, found by the
// file services' name rules, played by the sound room's player process. Its player stops and
// goes on with the program when it is stopped as a job, as the terminal tells it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/song_preview.h"
#include "console/terminal.h"
#include "driver/bank_places.h"
#include "files/dos_drive.h"
#include "sound/song_player.h"

namespace melvane {

class SoundPreview final : public SongPreview, public JobStopHook {
 public:
  // searchPath: where the songs were found ("", or ending in "\" or ":"); player: the player
  // program's path, empty when there is none (every song is then "built without sound");
  // sharedBankDirectories: where a bank is looked for when there is none beside the song.
  SoundPreview(const DosDrive& drive, std::string searchPath, std::string player,
               std::vector<std::string> sharedBankDirectories = {});

  PreviewStatus toggle(std::string_view name) override;
  // The player's channel, which is readable at the player's end; nothing while none plays.
  Watch watch() const override;
  std::optional<PreviewStatus> news() override;
  void stop() noexcept override;

  void beforeStop() noexcept override { player_.pause(); }
  void afterContinue() noexcept override { player_.resume(); }

  // The player's process while a song plays, else 0: for the benchmarks.
  pid_t player() const noexcept { return player_.child(); }

 private:
  PlayStatus start(std::string_view name);

  const DosDrive& drive_;
  std::string searchPath_;
  std::vector<std::string> sharedBankDirectories_;
  SongPlayer player_;
  std::string playing_;  // the name of the song last started
};

}  // namespace melvane
