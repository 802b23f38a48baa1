// SPDX-License-Identifier: MIT
#include "console/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace melvane {

namespace {

constexpr int SignificantDigits = 7;

// The exponent belongs to the first digit, and a one-digit exponent gets a leading zero: "15" with
// 10 gives "1.5E+10", "1" with -8 gives "1E-08".
std::string exponentForm(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text += '.' + digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

}  // namespace

std::string formatNumber(Number value) {
  std::string text(1, value < 0 ? '-' : ' ');
  if (value == 0) return text + "0 ";

  // 7 significant digits, the seventh rounded: d.dddddde[+-]XX
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", SignificantDigits - 1,
                std::fabs(static_cast<double>(value)));
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  // p stands on the 'e', so atoi reads the signed exponent behind it.
  const int leadExponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int n = static_cast<int>(digits.size());
  // 1250 leaves the digits "125" with leadExponent 3, so e is 1.
  const int e = leadExponent - n + 1;  // value = digits * 10^e
  // n + e counts the digits before the point. 10000000 would need 8 and becomes "1E+07"; .0000001
  // has e = -7 and stays plain, while .00000012 has e = -8 and becomes "1.2E-07".
  if (e >= -7 && e <= 7 && n + e <= SignificantDigits) {
    if (n + e <= 0) {
      text += '.' + std::string(static_cast<std::size_t>(-(n + e)), '0') + digits;
    } else if (e >= 0) {
      text += digits + std::string(static_cast<std::size_t>(e), '0');
    } else {
      // 12.5 has n = 3 and e = -1, so two digits stand before the point.
      const auto whole = static_cast<std::size_t>(n) - static_cast<std::size_t>(-e);
      text.append(digits, 0, whole).append(1, '.').append(digits, whole);
    }
  } else {
    text += exponentForm(digits, leadExponent);
  }
  return text + ' ';
}

}  // namespace melvane
