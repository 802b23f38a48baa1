// SPDX-License-Identifier: MIT
// The bytes a terminal sends for the keys the tests press (xterm forms).
#pragma once

#include <string_view>

namespace melvane::e2e::keys {

inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kEnter = "\r";
// A lone ESC counts as Esc only once about 100 ms pass without a further byte.
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kSpace = " ";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kCtrlC = "\x03";

}  // namespace melvane::e2e::keys
