// SPDX-License-Identifier: MIT
#include "preview/length_cache.h"

namespace melvane {

// Looks a length up by the song's path, then rejects it when either stamp or the bank's path
// differs; a rejected entry stays in the map until keep() replaces it.
std::optional<LengthCache::Length> LengthCache::find(const MeasuredFiles& files) const {
  const auto kept = kept_.find(files.song);
  if (kept == kept_.end()) return std::nullopt;
  const Kept& song = kept->second;
  if (song.songStamp != files.songStamp || song.bank != files.bank ||
      song.bankStamp != files.bankStamp) {
    return std::nullopt;
  }
  // May itself be none: the song was measured, and its length cannot be known.
  return song.length;
}

void LengthCache::keep(const MeasuredFiles& files, Length length) {
  kept_.insert_or_assign(files.song, Kept{files.songStamp, files.bank, files.bankStamp, length});
}

}  // namespace melvane
