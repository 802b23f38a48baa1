// SPDX-License-Identifier: MIT
#include "catalogue/loaded_list.h"

#include "text/text_ops.h"

namespace melvane {

// A linear search that stops at the first match; before a playlist is read the count is 0 and the
// answer false.
bool isLoaded(const LoadedList& loaded, std::string_view songName) noexcept {
  for (const std::string& name : loaded.loadedNames()) {
    if (compareText(name, songName) == Order::Equal) return true;
  }
  return false;
}

}  // namespace melvane
