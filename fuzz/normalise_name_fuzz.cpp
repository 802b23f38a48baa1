// SPDX-License-Identifier: MIT
// File names and the DOS names of host entries.
//
// The whole input is a name for normaliseName: it is refused with failure 64 or 68, or it
// becomes a full name of at most 129 characters, "C:" and a separator, in capitals, with no
// refused character and every component in the 8.3 form; normalising that again gives it back.
//
// The input split at each "/" and NUL is also the list of a directory's host names (empty ones,
// "." and ".." and repeats left out), and assignDosNames names them: every name is in the 8.3
// form, no two are the same in any case, each keeps the extension its host name gives it, a name
// that fits keeps it in capitals unless an entry listed before it has it, and the same entries
// given in another order get the same names, and so do the entries of one extension named
// without the others.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_drive.h"
#include "files/dos_names.h"
#include "files/normalise_name.h"
#include "fuzz_check.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {
namespace {

using fuzz::require;

constexpr std::size_t MaxNameLength = 129;

bool isSmallLetter(char c) noexcept {
  return c >= 'a' && c <= 'z';
}

bool isRefused(char c) noexcept {
  return static_cast<unsigned char>(c) < 32 ||
         std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

// A component of a full name: at most 8 characters, then optionally a dot and at most 3 more.
// Wildcards may stand in it; an empty one stands for two separators in a row.
bool fitsComponent(std::string_view component) noexcept {
  const auto dot = component.find('.');
  if (dot == 0) return false;
  if (dot == std::string_view::npos) return component.size() <= 8;
  const auto extension = component.substr(dot + 1);
  return dot <= 8 && extension.size() <= 3 && extension.find('.') == std::string_view::npos;
}

// A DOS name of an entry: 1 to 8 name characters, optionally a dot and 1 to 3 more, printable
// and in capitals, without blank, separator, wildcard or refused character.
bool isDosName(std::string_view name) noexcept {
  const auto fine = [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code > 32 && code < 127 && !isRefused(c) && !isSmallLetter(c) &&
           std::string_view("\\/*?.").find(c) == std::string_view::npos;
  };
  const auto dot = name.find('.');
  const auto stem = name.substr(0, dot);
  if (stem.empty() || stem.size() > 8 || !std::all_of(stem.begin(), stem.end(), fine)) {
    return false;
  }
  if (dot == std::string_view::npos) return true;
  const auto extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         std::all_of(extension.begin(), extension.end(), fine);
}

std::string_view extensionOf(std::string_view dosName) noexcept {
  const auto dot = dosName.find('.');
  return dot == std::string_view::npos ? std::string_view{} : dosName.substr(dot + 1);
}

void checkNormalised(std::string_view name) {
  const DosDrive drive;
  std::string full;
  try {
    full = normaliseName(name, drive);
  } catch (const Failure& failure) {
    const auto code = failure.code();
    require(code == FailureCode::BadFileName || code == FailureCode::DeviceUnavailable,
            "normaliseName raised a failure it may not raise");
    return;
  }
  require(full.size() <= MaxNameLength, "a full name longer than 129 characters");
  require(
      full.size() >= 3 && full[0] == 'C' && full[1] == ':' && (full[2] == '\\' || full[2] == '/'),
      "a full name that does not begin with C: and a separator");
  require(std::none_of(full.begin(), full.end(), isSmallLetter), "a small letter in a full name");
  require(std::none_of(full.begin() + 2, full.end(), isRefused),
          "a refused character in a full name");
  std::string_view rest = std::string_view(full).substr(3);
  for (;;) {
    const auto separator = rest.find_first_of("\\/");
    const auto component = rest.substr(0, separator);
    require(component != "." && component != "..", "a dot component left in a full name");
    require(fitsComponent(component), "a component of a full name that is not 8.3");
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
  require(normaliseName(full, drive) == full, "a full name that normalises to another");
  require(normaliseName(name, drive) == full, "normaliseName gave two answers");
}

std::vector<std::string> hostNamesIn(std::string_view text) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (;;) {
    const auto end = text.find_first_of(std::string_view("/\0", 2));
    const std::string name(text.substr(0, end));
    if (!name.empty() && name != "." && name != ".." && seen.insert(name).second) {
      names.push_back(name);
    }
    if (end == std::string_view::npos) return names;
    text.remove_prefix(end + 1);
  }
}

std::map<std::string, std::string> dosNamesOf(const std::vector<std::string>& hostNames) {
  std::vector<DosEntry> entries;
  for (const std::string& name : hostNames) entries.push_back({name, {}, 0});
  assignDosNames(entries);
  require(std::is_sorted(entries.begin(), entries.end(),
                         [](const DosEntry& a, const DosEntry& b) {
                           return listsBefore(a.hostName, b.hostName);
                         }),
          "entries not in listing order");
  std::map<std::string, std::string> names;
  for (const DosEntry& entry : entries) names[entry.hostName] = entry.dosName;
  require(names.size() == hostNames.size(), "an entry lost or added");
  return names;
}

void checkDosNames(std::string_view text) {
  std::vector<std::string> hostNames = hostNamesIn(text);
  const auto names = dosNamesOf(hostNames);
  std::set<std::string> taken;
  for (const auto& [hostName, dosName] : names) {
    require(isDosName(dosName), "a DOS name that is not 8.3");
    require(taken.insert(toCapitals(dosName)).second, "two entries with one DOS name");
    require(extensionOf(dosName) == dosExtensionOf(hostName),
            "a DOS name with another extension than its host name gives");
    if (fitsDosForm(hostName)) {
      const std::string plain = toCapitals(hostName);
      const bool twinBefore =
          std::any_of(hostNames.begin(), hostNames.end(), [&](const std::string& other) {
            return other != hostName && toCapitals(other) == plain && listsBefore(other, hostName);
          });
      if (!twinBefore) require(dosName == plain, "a name that fits did not keep its capitals");
    }
  }
  std::reverse(hostNames.begin(), hostNames.end());
  require(dosNamesOf(hostNames) == names, "the DOS names depend on the order of the entries");
  // A look-up names only the entries with the extension it looks for: they must get the names
  // they get among all the others.
  std::map<std::string, std::vector<std::string>> byExtension;
  for (const std::string& name : hostNames) byExtension[dosExtensionOf(name)].push_back(name);
  for (const auto& [extension, group] : byExtension) {
    for (const auto& [hostName, dosName] : dosNamesOf(group)) {
      require(names.at(hostName) == dosName, "an entry named otherwise among its extension alone");
    }
  }
}

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = melvane::fuzz::textOf(data, size);
  melvane::checkNormalised(text);
  melvane::checkDosNames(text);
  return 0;
}
