// SPDX-License-Identifier: MIT
#include "files/name_rules.h"

#include "text/text_ops.h"

namespace melvane {

// Holds the character and length rules for one component of a DOS name. componentForm applies them
// to give the capital form, cut to length, that a name is compared by, and sameDosName compares
// two names regardless of an empty extension. Wildcards are not refused characters, so they pass
// through componentForm, whereas isDosNameCharacter rejects them.
bool isRefusedCharacter(char c) noexcept {
  const auto code = static_cast<unsigned char>(c);
  if (code < 32) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

bool isDosNameCharacter(char c) noexcept {
  const auto code = static_cast<unsigned char>(c);
  if (code <= 32 || code >= 127) return false;
  if (isRefusedCharacter(c) || isSeparator(c)) return false;
  return c != '.' && c != '*' && c != '?';
}

// Gives nothing for a leading dot, a second dot or a refused character; an empty component gives
// an empty form.
std::optional<std::string> componentForm(std::string_view component) {
  if (!component.empty() && component.front() == '.') return std::nullopt;
  std::string form;
  std::size_t nameLength = 0;
  std::size_t extensionLength = 0;
  bool inExtension = false;
  for (const char c : component) {
    if (isRefusedCharacter(c)) return std::nullopt;
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
      form.push_back('.');
      continue;
    }
    // "SONGBOOK1" becomes "SONGBOOK.1", but "SONGBOOK1.ROL" gives nothing, since its dot then
    // counts as a second one.
    if (!inExtension && nameLength == NamePartLength) {
      inExtension = true;  // a 9th character begins the extension
      form.push_back('.');
    }
    if (inExtension) {
      // Surplus characters are dropped, yet still checked for refusal above.
      if (extensionLength < ExtensionLength) form.push_back(toCapital(c));
      ++extensionLength;
    } else {
      form.push_back(toCapital(c));
      ++nameLength;
    }
  }
  return form;
}

std::string_view withoutEmptyExtension(std::string_view name) noexcept {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

bool sameDosName(std::string_view a, std::string_view b) noexcept {
  return withoutEmptyExtension(a) == withoutEmptyExtension(b);
}

}  // namespace melvane
