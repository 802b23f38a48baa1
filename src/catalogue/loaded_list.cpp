// SPDX-License-Identifier: MIT
#include "catalogue/loaded_list.h"

#include "text/text_ops.h"

namespace melvane {

bool isLoaded(const LoadedList& loaded, std::string_view songName) noexcept {
  for (int i = 1; i <= loaded.loadedCount; ++i) {
    if (compareText(loaded.slots[static_cast<std::size_t>(i)], songName) == Order::Equal) {
      return true;
    }
  }
  return false;
}

}  // namespace melvane
