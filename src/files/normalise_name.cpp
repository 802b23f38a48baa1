// SPDX-License-Identifier: MIT
#include "files/normalise_name.h"

#include <vector>

#include "files/name_rules.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

constexpr char CurrentDrive = 'C';
constexpr std::size_t MaxNameLength = 129;

struct Component {
  char separator;  // the one typed before it
  std::string text;
};

std::vector<Component> componentsOfCurrentDirectory(const DosDrive& drive,
                                                    const std::source_location& where) {
  std::vector<Component> components;
  const std::string current = drive.currentDirectory(where);
  std::string_view rest = current;
  while (!rest.empty()) {
    const auto separator = rest.find('\\');
    const auto text = rest.substr(0, separator);
    if (!text.empty()) components.push_back({'\\', std::string(text)});
    rest.remove_prefix(separator == std::string_view::npos ? rest.size() : separator + 1);
  }
  return components;
}

void addComponent(std::vector<Component>& components, char separator, std::string_view text,
                  const std::source_location& where) {
  if (text == ".") return;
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
  if (!rest.empty() && isSeparator(rest.front())) {
    separator = rest.front();
    rest.remove_prefix(1);
  } else {
    components = componentsOfCurrentDirectory(drive, where);
  }
  for (;;) {
    std::size_t end = 0;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    addComponent(components, separator, rest.substr(0, end), where);
    if (end == rest.size()) break;
    separator = rest[end];
    rest.remove_prefix(end + 1);
  }

  std::string full(1, CurrentDrive);
  full.push_back(':');
  if (components.empty()) full.push_back('\\');
  for (const Component& component : components) {
    full.push_back(component.separator);
    full += component.text;
  }
  if (full.size() > MaxNameLength) raiseFailure(FailureCode::BadFileName, where);
  return full;
}

}  // namespace melvane
