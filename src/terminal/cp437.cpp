// SPDX-License-Identifier: MIT
#include "terminal/cp437.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <array>
#include <cstdlib>

namespace melvane {

namespace {

// Turns the screen's bytes into text a terminal can show. CodePoints, indexed by the byte, gives
// the Unicode characters, and Glyphs holds them already encoded, so that drawing a byte is only a
// lookup. appendGlyph() writes that glyph or a plain ASCII substitute, as its GlyphSet says.
// localeGlyphSet() picks the set from the codeset of the user's locale, or from the environment
// variables when that locale cannot be made.
constexpr std::array<char32_t, 256> CodePoints = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32-39
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40-47
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48-55
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56-63
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64-71
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72-79
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80-87
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88-95
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96-103
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104-111
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112-119
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120-127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // 248-255
};

// Three bytes are enough because no entry of CodePoints lies above 0xFFFF. The size has to be
// kept, as nothing terminates the bytes.
struct Utf8 {
  std::array<char, 3> bytes{};
  std::uint8_t size = 0;
};

constexpr Utf8 encode(char32_t c) noexcept {
  Utf8 out;
  if (c < 0x80) {
    out.bytes[0] = static_cast<char>(c);
    out.size = 1;
  } else if (c < 0x800) {
    // Five high bits, then six low ones: U+00E9 becomes C3 A9.
    out.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    out.size = 2;
  } else {
    // Four bits, then six and six: U+263A becomes E2 98 BA. A code above 0xFFFF would not fit this
    // form.
    out.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    out.size = 3;
  }
  return out;
}

// Computed at compile time, so it is ready before any other static object could ask for a glyph.
constexpr std::array<Utf8, 256> Glyphs = [] {
  std::array<Utf8, 256> glyphs{};
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = encode(CodePoints[i]);
  return glyphs;
}();

// Compares whole names without regard to case: "utf8" matches, "UTF-16" does not. The sizes are
// compared first, or a longer name that merely begins with "UTF-8" would pass.
bool namesUtf8(std::string_view codeset) noexcept {
  for (const std::string_view name : {std::string_view("UTF-8"), std::string_view("UTF8")}) {
    if (codeset.size() == name.size() &&
        strncasecmp(codeset.data(), name.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

// The locale variable in force for the character type, when the locale itself is not installed.
bool variableNamesUtf8() noexcept {
  // In the order of precedence the C library uses: LC_ALL overrides LC_CTYPE, which overrides
  // LANG.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, and the next one is asked.
    if (value == nullptr || *value == '\0') continue;
    const std::string_view text(value);
    const auto dot = text.find('.');
    // The first variable set decides alone: with LC_ALL=C the answer is no, even if LANG names
    // UTF-8.
    if (dot == std::string_view::npos) return false;
    const auto end = text.find('@', dot);
    // In "de_DE.UTF-8@euro" the dot is at 5 and the "@" at 11, which leaves the 5 characters
    // "UTF-8". Without an "@", the rest of the text is taken.
    return namesUtf8(text.substr(dot + 1, end == std::string_view::npos ? end : end - dot - 1));
  }
  return false;
}

}  // namespace

// The view points into the static table, so it stays valid while the program runs; it must be read
// by its size, not as a C string.
std::string_view cp437Glyph(std::uint8_t byte) noexcept {
  const Utf8& glyph = Glyphs[byte];
  return {glyph.bytes.data(), glyph.size};
}

void appendGlyph(std::string& out, std::uint8_t byte, GlyphSet glyphs) {
  if (glyphs == GlyphSet::Utf8) {
    out += cp437Glyph(byte);
  } else if (byte == 0 || byte == 255) {
    // The blanks of the code page stay blanks; the range test below would make them question
    // marks.
    out += ' ';
  } else if (byte < 32 || byte > 126) {
    // Also takes in the control codes 1 to 31 and 127, which the terminal would obey instead of
    // drawing. One character for one byte keeps the columns aligned.
    out += '?';
  } else {
    out += static_cast<char>(byte);
  }
}

GlyphSet localeGlyphSet() noexcept {
  // A locale object of our own: the process-wide locale stays as it is, so that no other
  // part of the program sees its character classes change.
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) {
    return variableNamesUtf8() ? GlyphSet::Utf8 : GlyphSet::Ascii;
  }
  // Compared before the locale is freed, since the codeset's name may go with it.
  const bool utf8 = namesUtf8(::nl_langinfo_l(CODESET, locale));
  ::freelocale(locale);
  return utf8 ? GlyphSet::Utf8 : GlyphSet::Ascii;
}

}  // namespace melvane
