// SPDX-License-Identifier: MIT
#include "console/input_item.h"

namespace melvane {

namespace {

// Cuts a typed line down to its one item. An empty line gives an empty item, while nullopt refuses
// the line: A,B is refused, but "A,B" in quotes gives A,B.
constexpr std::string_view Blanks = " \t\n";

bool onlyBlanks(std::string_view text) noexcept {
  return text.find_first_not_of(Blanks) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> singleItem(std::string_view line) {
  const auto first = line.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return std::string{};
  line.remove_prefix(first);

  if (line.front() == '"') {
    line.remove_prefix(1);
    const auto closing = line.find('"');
    if (closing == std::string_view::npos) return std::string{line};
    if (!onlyBlanks(line.substr(closing + 1))) return std::nullopt;
    return std::string{line.substr(0, closing)};
  }

  if (line.find(',') != std::string_view::npos) return std::nullopt;
  // Only spaces are trimmed, so a trailing tab stays; the first character is no blank, so last is
  // always found.
  const auto last = line.find_last_not_of(' ');
  return std::string{line.substr(0, last + 1)};
}

}  // namespace melvane
