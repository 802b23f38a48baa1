// SPDX-License-Identifier: MIT
#include "files/command_tail.h"

#include <algorithm>

#include "text/text_ops.h"

namespace melvane {

std::string commandTail(std::span<const std::string> arguments) {
  std::string typed;
  for (const std::string& argument : arguments) typed += argument;
  const auto end = typed.find_first_of(std::string_view("\r\0", 2));
  // A text holds at most MaxTextLength bytes; the host allows far longer argument lists.
  std::string_view tail = std::string_view(typed).substr(0, std::min(end, MaxTextLength));
  const auto first = tail.find_first_not_of(' ');
  tail.remove_prefix(first == std::string_view::npos ? tail.size() : first);
  return toCapitals(tail);
}

}  // namespace melvane
