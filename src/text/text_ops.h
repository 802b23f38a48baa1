// SPDX-License-Identifier: MIT
// Text operations. A text is a std::string of 0 to 32,767 bytes; positions count from 1.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace melvane {

inline constexpr std::size_t MaxTextLength = 32767;

enum class Order { Less, Equal, Greater };

int textLength(std::string_view t) noexcept;
// Position of the first occurrence of p in t, or 0.
int findText(std::string_view t, std::string_view p) noexcept;
std::string leftPart(std::string_view t, int n,
                     std::source_location where = std::source_location::current());
std::string rightPart(std::string_view t, int n,
                      std::source_location where = std::source_location::current());
std::string middlePart(std::string_view t, int s, int n,
                       std::source_location where = std::source_location::current());
// Only the 26 small letters a to z change.
std::string toCapitals(std::string_view t);
char toCapital(char c) noexcept;
std::string charOfCode(int c, std::source_location where = std::source_location::current());
std::string joinText(std::string_view a, std::string_view b,
                     std::source_location where = std::source_location::current());
// Bytes compared as unsigned values; a text that begins another comes first.
Order compareText(std::string_view a, std::string_view b) noexcept;

}  // namespace melvane
