// SPDX-License-Identifier: MIT
// The pure steps of the command line: the command tail of arbitrary arguments, and the removal
// of a pattern, for arbitrary texts and for the playlist option as parseCommandLine strips it.
//
// Input: byte 0 is the separator; the rest is cut at each separator into the arguments. The
// first argument, when not empty, is also a pattern removed from the rest of the input.
//
// Checked for commandTail: no small letter, no CR or NUL, no leading blank, and it is the
// joined arguments up to the first CR or NUL, leading blanks skipped, in capitals, blanks at the
// end kept. Checked for removeAll: the result is never longer than the subject, the same subject
// gives the same result, and it is the subject less exactly these occurrences of the pattern,
// taken from the left: each that neither overlaps a removed one nor begins right where one ended.
// Removing "/R" then "/r" from any tail never fails.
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

void checkTail(const std::vector<std::string>& arguments) {
  const std::string tail = commandTail(arguments);
  require(std::none_of(tail.begin(), tail.end(), isSmallLetter), "a small letter in the tail");
  require(tail.find_first_of(std::string_view("\r\0", 2)) == std::string::npos,
          "a CR or NUL in the tail");
  require(tail.empty() || tail.front() != ' ', "a blank at the start of the tail");
  require(tail.size() <= MaxTextLength, "a tail longer than a text");

  std::string typed;
  for (const std::string& argument : arguments) typed += argument;
  const std::string_view line =
      std::string_view(typed).substr(0, typed.find_first_of(std::string_view("\r\0", 2)));
  const auto first = std::min(line.find_first_not_of(' '), line.size());
  require(tail == toCapitals(line.substr(first, tail.size())), "the tail is not the typed text");
  require(tail.size() == std::min(line.size() - first, MaxTextLength),
          "the tail lost or gained characters at its end");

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
