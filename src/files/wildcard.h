// SPDX-License-Identifier: MIT
// DOS wildcard matching: a pattern and a name are compared as an 8-character name part and a
// 3-character extension, blank-padded; "?" matches any character there, "*" fills its part.
#pragma once

#include <array>
#include <string_view>

#include "files/name_rules.h"

namespace melvane {

class DosPattern {
 public:
  explicit DosPattern(std::string_view component) noexcept;

  bool matches(std::string_view dosName) const noexcept;
  bool matchesExtension(std::string_view dosExtension) const noexcept;
  // Whether the name part is all "?": then a name matches when its extension does.
  bool takesEveryName() const noexcept;
  // The extension part as matched: three characters, "?" for any.
  std::string_view extensionField() const noexcept {
    return std::string_view(fields_.data() + NamePartLength, ExtensionLength);
  }

 private:
  std::array<char, NamePartLength + ExtensionLength> fields_{};
};

}  // namespace melvane
