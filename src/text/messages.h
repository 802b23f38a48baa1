// SPDX-License-Identifier: MIT
// The program's numbered messages and the fixed texts of its reports.
#pragma once

#include <string_view>

namespace melvane {

// The message of a failure number; numbers without a text of their own give the text of 255.
// The returned view is NUL-terminated.
std::string_view failureMessage(int number) noexcept;

inline constexpr std::string_view ReportIn = " in ";
inline constexpr std::string_view ReportModule = "module ";
inline constexpr std::string_view ModuleName = "MELVANE ";  // exactly 8 characters
inline constexpr std::string_view ReportAtAddress = " at address ";
inline constexpr std::string_view HitAnyKey = "Hit any key to return to system";
inline constexpr std::string_view RedoFromStart = "Redo from start";
inline constexpr std::string_view BreakText = "*Break*";

static_assert(ModuleName.size() == 8);

}  // namespace melvane
