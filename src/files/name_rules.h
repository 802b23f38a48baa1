// SPDX-License-Identifier: MIT
// The rules a DOS file name component follows, shared by name normalising, DOS names of host
// entries and the resolving of typed long names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace melvane {

inline constexpr std::size_t NamePartLength = 8;
inline constexpr std::size_t ExtensionLength = 3;

constexpr bool isSeparator(char c) noexcept {
  return c == '\\' || c == '/';
}

// Takes a path apart: calls visit(component, separator) for each stretch between two
// separators, empty ones included, in order; separator is the one that ends the stretch, '\0'
// for the last one (which ends the text, and is empty when the text ends in a separator).
template <class IsSeparator, class Visit>
void splitPath(std::string_view path, IsSeparator isSeparatorHere, Visit&& visit) {
  for (;;) {
    std::size_t end = 0;
    while (end < path.size() && !isSeparatorHere(path[end])) ++end;
    if (end == path.size()) {
      visit(path, '\0');
      return;
    }
    visit(path.substr(0, end), path[end]);
    path.remove_prefix(end + 1);
  }
}

// Characters a name refuses anywhere: controls, '"' and + , : ; < = > [ ] |.
bool isRefusedCharacter(char c) noexcept;

// Printable ASCII that may stand in a DOS name: no blank, dot, separator or wildcard.
bool isDosNameCharacter(char c) noexcept;

// A component as a typed name becomes: capitals, name part of at most 8 characters (a 9th
// begins the extension), extension of at most 3. Refused (nullopt) when it begins with a dot,
// holds a refused character or a second dot. "*" and "?" stay.
std::optional<std::string> componentForm(std::string_view component);

// Two DOS names or forms are the same name; a dot with no extension after it counts as none.
bool sameDosName(std::string_view a, std::string_view b) noexcept;

// The name without a dot that ends it ("ABC." names ABC).
std::string_view withoutEmptyExtension(std::string_view name) noexcept;

}  // namespace melvane
