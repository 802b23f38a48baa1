// SPDX-License-Identifier: MIT
// The glyphs of code page 437, the character set the screen's bytes are drawn in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace melvane {

enum class GlyphSet {
  Utf8,   // every byte as its code page 437 glyph
  Ascii,  // a terminal that takes no UTF-8: bytes outside 32 to 126 show as "?"
};

// The glyph of a byte in UTF-8, one to three bytes long. Codes 1 to 31 and 127 have glyphs of
// their own; 0 and 255 are blanks.
std::string_view cp437Glyph(std::uint8_t byte) noexcept;

// Appends a byte as the terminal can show it; never a control character.
void appendGlyph(std::string& out, std::uint8_t byte, GlyphSet glyphs);

// What the user's locale (LC_ALL, LC_CTYPE, LANG) lets the terminal show.
GlyphSet localeGlyphSet() noexcept;

}  // namespace melvane
