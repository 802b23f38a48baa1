// SPDX-License-Identifier: MIT
// The pure steps of the command line: the command tail of arbitrary arguments, and the removal
// of a pattern, for arbitrary texts and for the playlist option as parseCommandLine strips it.
//
// Input: byte 0 is the separator; the rest is cut at each separator into the arguments. The
// first argument, when not empty, is also a pattern removed from the rest of the input.
//
// Checked for commandTail, against a model of its own: each argument enters as typed when it
// holds a backslash or begins with a letter and a colon, or is exactly /r, /R, /? or ?; -r
// and -R give nothing (they name no directory); in any other argument every "/" becomes a
// backslash except before
// "?". After the first "--" (which gives nothing) every argument is a path: only the DOS form
// is taken as typed. The parts are
// joined, cut at the first CR or NUL and at the longest text, leading blanks skipped, put in
// capitals. Besides: no small letter, CR or NUL, no leading blank; when every argument is a
// Linux path no "/R" stands in the tail and every "/" is followed by "?". Checked for
// removeAll: the result is never longer than the subject, the same subject gives the same
// result, and it is the subject less exactly these occurrences of the pattern, taken from the
// left: each that neither overlaps a removed one nor begins right where one ended. Removing
// "/R" then "/r" from any tail never fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "files/command_tail.h"
#include "fuzz_check.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {
namespace {

using fuzz::require;

bool isSmallLetter(char c) noexcept {
  return c >= 'a' && c <= 'z';
}

// The subject less the occurrences the scan removes, found in the subject as it was: the scan
// passes over every position once, except the one right after a removal.
std::string withOccurrencesRemoved(std::string_view subject, std::string_view pattern) {
  std::string kept;
  std::size_t at = 0;
  bool justRemoved = false;
  while (at < subject.size()) {
    if (!justRemoved && subject.substr(at, pattern.size()) == pattern) {
      at += pattern.size();
      justRemoved = true;
      continue;
    }
    justRemoved = false;
    kept.push_back(subject[at]);
    ++at;
  }
  return kept;
}

std::string removed(std::string_view subject, std::string_view pattern) {
  std::string result(subject);
  try {
    removeAll(result, pattern);
  } catch (const Failure&) {
    require(false, "removeAll failed");
  }
  return result;
}

void checkRemoval(std::string_view subject, std::string_view pattern) {
  const std::string result = removed(subject, pattern);
  require(result.size() <= subject.size(), "removeAll made the subject longer");
  require(removed(subject, pattern) == result, "removeAll gave two answers");
  require(result == withOccurrencesRemoved(subject, pattern),
          "removeAll did not remove the occurrences its scan meets");
  if (subject.find(pattern) == std::string_view::npos) {
    require(result == subject, "removeAll changed a subject without the pattern");
  }
}

bool isDosForm(std::string_view argument) {
  if (argument.find('\\') != std::string_view::npos) return true;
  if (argument.size() < 2 || argument[1] != ':') return false;
  const char first = argument[0];
  return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

bool isOption(std::string_view argument) {
  return argument == "/r" || argument == "/R" || argument == "/?" || argument == "?" ||
         argument == "-r" || argument == "-R";
}

// A Linux path holds no backslash of its own, so each "\?" after the swap was a "/?" before.
std::string modelPath(std::string_view argument) {
  if (isDosForm(argument)) return std::string(argument);
  std::string part(argument);
  std::replace(part.begin(), part.end(), '/', '\\');
  for (auto at = part.find("\\?"); at != std::string::npos; at = part.find("\\?", at + 2)) {
    part[at] = '/';
  }
  return part;
}

std::string modelPart(std::string_view argument) {
  if (argument == "-r" || argument == "-R") return {};
  if (isOption(argument)) return std::string(argument);
  return modelPath(argument);
}

std::string modelTail(const std::vector<std::string>& arguments) {
  std::string joined;
  const auto end = std::find(arguments.begin(), arguments.end(), "--");
  for (auto at = arguments.begin(); at != arguments.end(); ++at) {
    if (at < end) joined += modelPart(*at);
    if (at > end) joined += modelPath(*at);
  }
  std::string_view line(joined);
  line = line.substr(0, line.find_first_of(std::string_view("\r\0", 2)));
  line = line.substr(0, MaxTextLength);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  std::string tail;
  for (const char c : line) tail.push_back(isSmallLetter(c) ? static_cast<char>(c - 'a' + 'A') : c);
  return tail;
}

void checkTail(const std::vector<std::string>& arguments) {
  const std::string tail = commandTail(arguments);
  require(std::none_of(tail.begin(), tail.end(), isSmallLetter), "a small letter in the tail");
  require(tail.find_first_of(std::string_view("\r\0", 2)) == std::string::npos,
          "a CR or NUL in the tail");
  require(tail.empty() || tail.front() != ' ', "a blank at the start of the tail");
  require(tail.size() <= MaxTextLength, "a tail longer than a text");
  require(tail == modelTail(arguments), "the tail is not the arguments as the rule makes them");
  require(commandTail(arguments) == tail, "commandTail gave two answers");

  const auto end = std::find(arguments.begin(), arguments.end(), "--");
  const bool linuxPathsOnly =
      std::none_of(arguments.begin(), end, [](const auto& a) { return isOption(a); }) &&
      std::none_of(arguments.begin(), arguments.end(), [](const auto& a) { return isDosForm(a); });
  if (linuxPathsOnly) {
    require(tail.find("/R") == std::string::npos, "an option inside a Linux path");
    for (auto at = tail.find('/'); at != std::string::npos; at = tail.find('/', at + 1)) {
      // A "/?" may lose its "?" where the tail is cut at the longest text.
      const bool cut = at + 1 == tail.size() && tail.size() == MaxTextLength;
      require(cut || (at + 1 < tail.size() && tail[at + 1] == '?'), "a slash of a Linux path kept");
    }
  }

  // The playlist option as parseCommandLine strips it from its working copy.
  std::string working = tail;
  checkRemoval(working, "/R");
  working = removed(working, "/R");
  require(removed(working, "/r") == working, "a tail in capitals holds a /r");
}

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvane;
  if (size == 0) return 0;
  const char separator = static_cast<char>(data[0]);
  std::string_view rest = fuzz::textOf(data + 1, size - 1);

  std::vector<std::string> arguments;
  for (std::string_view left = rest;;) {
    const auto end = left.find(separator);
    arguments.emplace_back(left.substr(0, end));
    if (end == std::string_view::npos) break;
    left.remove_prefix(end + 1);
  }
  checkTail(arguments);

  if (arguments.size() > 1 && !arguments.front().empty()) {
    checkRemoval(rest.substr(arguments.front().size() + 1), arguments.front());
  }
  return 0;
}
