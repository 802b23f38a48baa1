// SPDX-License-Identifier: MIT
#include "files/normalise_name.h"

#include <optional>
#include <vector>

#include "files/name_rules.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

// Builds a full DOS name in stages. An optional drive prefix is checked and dropped, then the
// component list starts empty for a rooted name or with the current directory for a relative one.
// Each typed component is folded onto that list in order, so ".." can also climb out of the
// current directory. The list is written out after "C:" and its length is checked last, on the
// finished text.
constexpr char CurrentDrive = 'C';
constexpr std::size_t MaxNameLength = 129;

struct Component {
  char separator;  // the one typed before it
  std::string text;
};

std::vector<Component> componentsOfCurrentDirectory(const DosDrive& drive,
                                                    const std::source_location& where) {
  std::vector<Component> components;
  for (std::string& text : drive.current(where).dosComponents) {
    components.push_back({'\\', std::move(text)});
  }
  return components;
}

void addComponent(std::vector<Component>& components, char separator, std::string_view text,
                  const std::source_location& where) {
  if (text == ".") return;
  // Empty components left by doubled separators go first, so that ".." removes a real directory:
  // "SONGS\\.." drops the empty one, then SONGS. With nothing left to remove, the name is refused
  // and not held at the root.
  if (text == "..") {
    while (!components.empty() && components.back().text.empty()) components.pop_back();
    if (components.empty()) raiseFailure(FailureCode::BadFileName, where);
    components.pop_back();
    return;
  }
  auto form = componentForm(text);
  if (!form) raiseFailure(FailureCode::BadFileName, where);
  components.push_back({separator, std::move(*form)});
}

// How much of the full name the directory the command line named covers, "C:" and separators
// included: that path was taken as Linux takes it, so the length a name is held to counts only
// what follows it.
std::size_t lengthOfNamedDirectory(const std::vector<Component>& components,
                                   const DosDrive& drive) {
  const std::optional<DosDirectory>& named = drive.knownDirectory();
  if (!named || named->dosComponents.empty()) return 0;
  std::vector<std::string_view> texts;
  std::vector<std::size_t> ends;  // where each of them ends in the full name
  std::size_t length = 2;         // "C:"
  for (const Component& component : components) {
    // Empty components add their separator to the length but get no entry in ends, which keeps
    // ends in step with texts. With SONGS\OLD named, "C:\SONGS\OLD\A.ROL" gives ends 8, 12 and 18,
    // and the result is 12.
    length += 1 + component.text.size();
    if (component.text.empty()) continue;
    texts.push_back(component.text);
    ends.push_back(length);
  }
  if (!isWithin(texts, *named)) return 0;
  // This index relies on isWithin holding only when texts has at least as many components as the
  // named directory.
  return ends[named->dosComponents.size() - 1];
}

}  // namespace

std::string normaliseName(std::string_view name, const DosDrive& drive,
                          std::source_location where) {
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (toCapital(rest[0]) != CurrentDrive) raiseFailure(FailureCode::DeviceUnavailable, where);
    rest.remove_prefix(2);
  }

  std::vector<Component> components;
  char separator = '\\';
  // Only a separator right after the drive makes the name rooted: "C:SONGS" still starts from the
  // current directory. It is taken off here because splitPath would otherwise report an empty
  // component before it.
  if (!rest.empty() && isSeparator(rest.front())) {
    separator = rest.front();
    rest.remove_prefix(1);
  } else {
    components = componentsOfCurrentDirectory(drive, where);
  }
  // splitPath hands over the separator after a stretch, while a Component keeps the one before it,
  // so each is held over for the next call.
  splitPath(rest, isSeparator, [&](std::string_view text, char after) {
    addComponent(components, separator, text, where);
    separator = after;
  });

  std::string full(1, CurrentDrive);
  full.push_back(':');
  // Happens when ".." or "." leaves nothing, as in "\SONGS\..", which becomes "C:\".
  if (components.empty()) full.push_back('\\');
  for (const Component& component : components) {
    full.push_back(component.separator);
    full += component.text;
  }
  if (full.size() - lengthOfNamedDirectory(components, drive) > MaxNameLength) {
    raiseFailure(FailureCode::BadFileName, where);
  }
  return full;
}

}  // namespace melvane
