// SPDX-License-Identifier: MIT
#include "files/dos_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "files/name_rules.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

constexpr std::size_t AliasStemLength = 6;

// Where the extension's dot stands; a leading dot (a hidden name) begins no extension.
std::size_t extensionDot(std::string_view hostName) noexcept {
  const auto dot = hostName.rfind('.');
  return (dot == std::string_view::npos || dot == 0) ? std::string_view::npos : dot;
}

std::string dosCharactersOf(std::string_view text, std::size_t limit) {
  std::string kept;
  for (const char c : text) {
    if (kept.size() == limit) break;
    if (isDosNameCharacter(c)) kept.push_back(toCapital(c));
  }
  return kept;
}

std::string aliasStemOf(std::string_view hostName) {
  const auto dot = extensionDot(hostName);
  std::string stem = dosCharactersOf(hostName.substr(0, dot), AliasStemLength);
  return stem.empty() ? std::string("_") : stem;
}

std::string aliasOf(std::string_view stem, unsigned number, std::string_view extension) {
  std::string tail(1, '~');
  tail.append(std::to_string(number));
  const auto room = tail.size() < NamePartLength ? NamePartLength - tail.size() : 0;
  std::string alias(stem.substr(0, room));
  alias += tail;
  if (!extension.empty()) {
    alias.push_back('.');
    alias += extension;
  }
  return alias;
}

}  // namespace

bool listsBefore(std::string_view a, std::string_view b) noexcept {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(toCapital(a[i]));
    const auto y = static_cast<unsigned char>(toCapital(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return compareText(a, b) == Order::Less;
}

bool fitsDosForm(std::string_view hostName) noexcept {
  const auto dot = hostName.find('.');
  const auto name = hostName.substr(0, dot);
  if (name.empty() || name.size() > NamePartLength) return false;
  if (!std::all_of(name.begin(), name.end(), isDosNameCharacter)) return false;
  if (dot == std::string_view::npos) return true;
  const auto extension = hostName.substr(dot + 1);
  return !extension.empty() && extension.size() <= ExtensionLength &&
         std::all_of(extension.begin(), extension.end(), isDosNameCharacter);
}

std::string dosExtensionOf(std::string_view hostName) {
  const auto dot = extensionDot(hostName);
  if (dot == std::string_view::npos) return {};
  return dosCharactersOf(hostName.substr(dot + 1), ExtensionLength);
}

bool looksLikeAlias(std::string_view dosName) noexcept {
  const auto name = dosName.substr(0, dosName.find('.'));
  const auto tilde = name.rfind('~');
  if (tilde == std::string_view::npos || tilde + 1 == name.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void assignDosNames(std::vector<DosEntry>& entries,
                    const std::unordered_set<std::string>& alsoTaken) {
  std::sort(entries.begin(), entries.end(), [](const DosEntry& a, const DosEntry& b) {
    return listsBefore(a.hostName, b.hostName);
  });
  // Names that fit are taken first, so that an alias never takes a real file's own name.
  std::unordered_set<std::string> taken;
  taken.reserve(entries.size() + alsoTaken.size());
  std::vector<DosEntry*> needingAlias;
  for (DosEntry& entry : entries) {
    if (fitsDosForm(entry.hostName)) {
      std::string plain = toCapitals(entry.hostName);
      if (taken.insert(plain).second) {
        entry.dosName = std::move(plain);
        continue;
      }
    }
    needingAlias.push_back(&entry);
  }
  // The names further on only now: an entry here may be one of them and keeps its own name.
  taken.insert(alsoTaken.begin(), alsoTaken.end());
  // The next number to try per stem and extension: numbers only ever get taken, so a number
  // once found taken stays taken and the search for the smallest free one can resume there.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (DosEntry* entry : needingAlias) {
    const std::string stem = aliasStemOf(entry->hostName);
    const std::string extension = dosExtensionOf(entry->hostName);
    unsigned& number =
        nextNumber.try_emplace(std::string(stem).append(1, '.').append(extension), 1U)
            .first->second;
    std::string alias = aliasOf(stem, number, extension);
    while (!taken.insert(alias).second) alias = aliasOf(stem, ++number, extension);
    ++number;
    entry->dosName = std::move(alias);
  }
}

}  // namespace melvane
