// SPDX-License-Identifier: MIT
#include "text/text_ops.h"

#include <algorithm>

#include "text/failure.h"

namespace melvane {

int textLength(std::string_view t) noexcept {
  return static_cast<int>(t.size());
}

int findText(std::string_view t, std::string_view p) noexcept {
  // Needed because find returns offset 0 for an empty p even in an empty t, which would come out
  // as position 1. With a non-empty t, an empty p does give 1.
  if (t.empty()) return 0;
  const auto at = t.find(p);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string leftPart(std::string_view t, int n, std::source_location where) {
  if (n < 0) raiseFailure(FailureCode::IllegalFunctionCall, where);
  // substr clamps the count, so an n beyond the end gives the whole text.
  return std::string(t.substr(0, static_cast<std::size_t>(n)));
}

std::string rightPart(std::string_view t, int n, std::source_location where) {
  if (n < 0) raiseFailure(FailureCode::IllegalFunctionCall, where);
  // Clamping keeps the unsigned subtraction below from wrapping when n exceeds the length. For
  // "HELLO" and 3 the copy starts at offset 2 and gives "LLO".
  const auto count = std::min(t.size(), static_cast<std::size_t>(n));
  return std::string(t.substr(t.size() - count));
}

std::string middlePart(std::string_view t, int s, int n, std::source_location where) {
  if (s < 1 || n < 0) raiseFailure(FailureCode::IllegalFunctionCall, where);
  const auto start = static_cast<std::size_t>(s) - 1;
  // A start past the end gives an empty text. Without this line substr would throw
  // std::out_of_range for any start beyond the size.
  if (start >= t.size()) return {};
  return std::string(t.substr(start, static_cast<std::size_t>(n)));
}

char toCapital(char c) noexcept {
  // Small letters lie 32 above their capitals in ASCII ('a' 97, 'A' 65). Bytes outside a to z,
  // accented ones included, pass through unchanged.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string toCapitals(std::string_view t) {
  std::string result(t);
  std::transform(result.begin(), result.end(), result.begin(), toCapital);
  return result;
}

std::string charOfCode(int c, std::source_location where) {
  // Checked before the narrowing cast, which would otherwise fold 256 onto code 0.
  if (c < 0 || c > 255) raiseFailure(FailureCode::IllegalFunctionCall, where);
  return std::string(1, static_cast<char>(c));
}

std::string joinText(std::string_view a, std::string_view b, std::source_location where) {
  // The limit itself is allowed: a joined length of 32,767 passes and 32,768 fails, before
  // anything is allocated.
  if (a.size() + b.size() > MaxTextLength) raiseFailure(FailureCode::IllegalFunctionCall, where);
  std::string result;
  result.reserve(a.size() + b.size());
  result.append(a).append(b);
  return result;
}

Order compareText(std::string_view a, std::string_view b) noexcept {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Where char is signed, a byte such as 0xE9 would be negative and sort before 'A'; the cast
    // prevents that.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? Order::Less : Order::Greater;
  }
  // Reached only when the shared length matches byte for byte, so length decides: "AB" comes
  // before "ABC".
  if (a.size() == b.size()) return Order::Equal;
  return a.size() < b.size() ? Order::Less : Order::Greater;
}

}  // namespace melvane
