// SPDX-License-Identifier: MIT
// The item rules of a typed line: a file-name prompt takes exactly one item from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace melvane {

// The single item the line holds: leading blanks skipped, then either a quoted text (taken
// exactly, up to the closing quote or the end) or the text up to a comma, less trailing spaces.
// Nothing when anything but blanks follows the item (a comma, text after a closing quote).
std::optional<std::string> singleItem(std::string_view line);

}  // namespace melvane
