// SPDX-License-Identifier: MIT
// The single item of a typed line, for arbitrary lines.
//
// Checked: a line is refused exactly when something other than blanks follows its item (a comma
// outside quotes, text after a closing quote); a line of blanks gives the empty text; an unquoted
// item stands in the line, begins with no blank, holds no comma and ends in no space; a quoted
// item holds no double quote and is the text after the opening quote; an accepted item typed
// again (quoted when it came quoted) gives itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/input_item.h"
#include "fuzz_check.h"

namespace melvane {
namespace {

using fuzz::require;

constexpr std::string_view Blanks = " \t\n";

bool isBlank(char c) noexcept {
  return Blanks.find(c) != std::string_view::npos;
}

void checkLine(std::string_view line) {
  const std::optional<std::string> item = singleItem(line);
  require(singleItem(line) == item, "singleItem gave two answers");

  const auto first = line.find_first_not_of(Blanks);
  if (first == std::string_view::npos) {
    require(item == std::string(), "a line of blanks does not give the empty text");
    return;
  }
  const std::string_view rest = line.substr(first);
  if (rest.front() == '"') {
    const auto closing = rest.find('"', 1);
    const bool onlyBlanksAfter =
        closing == std::string_view::npos ||
        rest.substr(closing + 1).find_first_not_of(Blanks) == std::string_view::npos;
    require(item.has_value() == onlyBlanksAfter, "a quoted item accepted or refused wrongly");
    if (!item) return;
    require(item->find('"') == std::string::npos, "a quoted item holds a double quote");
    require(rest.substr(1).starts_with(*item), "a quoted item is not the text after the quote");
    require(singleItem('"' + *item + '"') == item, "a quoted item typed again changes");
    if (closing == std::string_view::npos) {
      require(singleItem('"' + *item) == item, "an unclosed quoted item typed again changes");
    }
    return;
  }
  const bool hasComma = rest.find(',') != std::string_view::npos;
  require(item.has_value() == !hasComma, "an unquoted item accepted or refused wrongly");
  if (!item) return;
  require(!item->empty(), "an unquoted line with text gives the empty text");
  require(!isBlank(item->front()), "an item begins with a blank");
  require(item->back() != ' ', "an unquoted item ends in a space");
  require(item->find(',') == std::string::npos, "an unquoted item holds a comma");
  require(rest.starts_with(*item), "an unquoted item is not the text of the line");
  require(rest.substr(item->size()).find_first_not_of(' ') == std::string_view::npos,
          "an unquoted item leaves more than spaces behind");
  require(singleItem(*item) == item, "an unquoted item typed again changes");
  require(singleItem(" \t" + *item + "  ") == item, "blanks around an item change it");
}

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  melvane::checkLine(melvane::fuzz::textOf(data, size));
  return 0;
}
