// SPDX-License-Identifier: MIT
// Planted: the erase-remove idiom, std::remove of <algorithm>, which is no file's removal.
#include <algorithm>
#include <string>

namespace melvane {

void dropBlanks(std::string& text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
}

}  // namespace melvane
