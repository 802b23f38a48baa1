// SPDX-License-Identifier: MIT
// The program's texts and colours that the end-to-end tests look for on the screen, written here
// once for all of them.
#pragma once

#include <string_view>

namespace melvane::e2e {

inline constexpr std::string_view kWriterPrompt = "Enter the filename (i.e.:MUSILAN.DAT): ";
inline constexpr std::string_view kLoaderPrompt = "Enter the filename to load (i.e.:MUSILAN.DAT): ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
inline constexpr std::string_view kNoSongs = "ERROR!!!! NO ROL FILES FOUND!";
// Down the right-hand column of every page, a character a row.
inline constexpr std::string_view kTitle = "Melvane   HELP:?";

// Colours as the terminal numbers them: the PC's blue (1) is the terminal's colour 4.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kLightGrey = 7;
inline constexpr int kBrightWhite = 15;

}  // namespace melvane::e2e
