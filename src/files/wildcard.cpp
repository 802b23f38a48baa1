// SPDX-License-Identifier: MIT
#include "files/wildcard.h"

#include <algorithm>
#include <span>

#include "files/name_rules.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

void fillPatternPart(std::string_view part, std::span<char> field) noexcept {
  std::size_t i = 0;
  for (const char c : part) {
    if (i == field.size()) break;
    if (c == '*') {
      while (i < field.size()) field[i++] = '?';
      break;
    }
    field[i++] = toCapital(c);
  }
  while (i < field.size()) field[i++] = ' ';
}

bool partMatches(std::span<const char> pattern, std::string_view part) noexcept {
  // A name part too long for its field never matches, even against all "?", whereas an overlong
  // pattern part is cut to fit.
  if (part.size() > pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = i < part.size() ? toCapital(part[i]) : ' ';
    if (pattern[i] != '?' && pattern[i] != c) return false;
  }
  return true;
}

}  // namespace

DosPattern::DosPattern(std::string_view component) noexcept {
  const auto dot = component.find('.');
  const std::span<char> all(fields_);
  fillPatternPart(component.substr(0, dot), all.first(NamePartLength));
  fillPatternPart(dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1),
                  all.last(ExtensionLength));
}

bool DosPattern::matches(std::string_view dosName) const noexcept {
  const auto dot = dosName.find('.');
  const auto extension =
      dot == std::string_view::npos ? std::string_view{} : dosName.substr(dot + 1);
  return partMatches(std::span(fields_).first(NamePartLength), dosName.substr(0, dot)) &&
         matchesExtension(extension);
}

bool DosPattern::matchesExtension(std::string_view dosExtension) const noexcept {
  return partMatches(std::span(fields_).last(ExtensionLength), dosExtension);
}

bool DosPattern::takesEveryName() const noexcept {
  const auto name = std::span(fields_).first(NamePartLength);
  return std::all_of(name.begin(), name.end(), [](char c) { return c == '?'; });
}

}  // namespace melvane
