// SPDX-License-Identifier: MIT
// Directories made to hurt: song names full of control bytes, escape sequences and broken
// UTF-8, names too long or differing only in case, and a directory of 100,000 entries.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// What in the bytes the renderer would never send, or the empty text: a control byte other
// than an ESC that begins a CSI sequence (ESC [, parameters, intermediates, a final byte) or
// sets the keypad's mode (ESC =, ESC >), a line end where none may be, bytes that are not
// UTF-8, a C1 control encoded in UTF-8.
std::string strayBytes(std::string_view bytes, bool lineEndsAllowed) {
  const auto in = [](unsigned char byte, unsigned first, unsigned last) {
    return byte >= first && byte <= last;
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const auto fault = [&](std::string_view what) {
      return std::string(what) + " at byte " + std::to_string(i) + " of " +
             std::to_string(bytes.size());
    };
    const auto at = [&](std::size_t j) { return static_cast<unsigned char>(bytes[j]); };
    if (byte == 0x1b) {
      std::size_t j = i + 1;
      if (j < bytes.size() && (bytes[j] == '=' || bytes[j] == '>')) {  // the keypad's mode
        i = j + 1;
        continue;
      }
      if (j == bytes.size() || bytes[j] != '[') return fault("an ESC that begins no CSI");
      for (++j; j < bytes.size() && in(at(j), 0x30, 0x3f); ++j) {
      }
      for (; j < bytes.size() && in(at(j), 0x20, 0x2f); ++j) {
      }
      if (j == bytes.size() || !in(at(j), 0x40, 0x7e)) return fault("an unfinished CSI");
      i = j + 1;
    } else if (byte == '\r' || byte == '\n') {
      if (!lineEndsAllowed) return fault("a line end");
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      return fault("the control byte " + hex(byte));
    } else if (byte < 0x80) {
      ++i;
    } else {
      const std::size_t length = in(byte, 0xc2, 0xdf)   ? 2
                                 : in(byte, 0xe0, 0xef) ? 3
                                 : in(byte, 0xf0, 0xf4) ? 4
                                                        : 0;
      if (length == 0 || i + length > bytes.size()) return fault("not UTF-8: " + hex(byte));
      char32_t code = byte & (0x7f >> length);
      for (std::size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xc0) != 0x80) return fault("not UTF-8: " + hex(at(i + k)));
        code = code << 6 | (at(i + k) & 0x3f);
      }
      constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return fault("not UTF-8 (overlong or no character)");
      }
      if (code <= 0x9f) return fault("a C1 control");
      i += length;
    }
  }
  return {};
}

// Reads the names the page shows, checking that nothing else stands anywhere: names only where
// the five columns begin (columns 1, 15, 29, 43, 57), at most 8 characters of printable ASCII
// with no blank inside, and the title written downwards in column 80.
::testing::AssertionResult readPage(const ScreenEmulator& screen, std::vector<std::string>& names) {
  names.clear();
  for (int row = 1; row <= screen.rows(); ++row) {
    const auto fault = [&](int col, std::string_view what) {
      return ::testing::AssertionFailure()
             << what << " at row " << row << ", col " << col << "; the screen shows:\n"
             << screen.text();
    };
    const char32_t title = row <= static_cast<int>(kTitle.size())
                               ? static_cast<char32_t>(kTitle[static_cast<std::size_t>(row - 1)])
                               : U' ';
    if (screen.cell(row, 80).character != title) return fault(80, "not the title");
    std::string name;
    bool ended = false;  // a blank seen where the column's name stands
    for (int col = 1; col <= 79; ++col) {
      const char32_t c = screen.cell(row, col).character;
      const int offset = (col - 1) % 14;
      const bool inName = row <= 23 && col <= 70 && offset < 8;
      if (offset == 0) ended = false;
      if (c == U' ') {
        ended = true;
      } else if (!inName || ended || c < U'!' || c > U'~') {
        return fault(col, "a stray character");
      } else {
        name.push_back(static_cast<char>(c));
      }
      if (inName && offset == 7 && !name.empty()) names.push_back(std::exchange(name, {}));
    }
  }
  return ::testing::AssertionSuccess();
}

// Song files whose names hold what a terminal would take for commands, and more. Each ends in
// .rol, in one case or the other.
std::vector<std::string> hostileNames() {
  return {
      "esc\x1b[2J\x1b[31mred.rol",
      "bell\a\a.rol",
      "cr\rback.rol",
      "lf\nnext.rol",
      "tab\tstop.rol",
      "del\x7f.rol",
      "c1\x9b"
      "2J.rol",  // a raw C1 CSI
      "c1utf8\xc2\x9b"
      "2J.rol",  // the same CSI as a UTF-8 character
      "osc\x1b]0;title\a.rol",
      "bad\xff\xfe\xc0\xaf\xed\xa0\x80.rol",  // bytes no UTF-8 text holds
      std::string(251, 'L') + ".rol",
      std::string(251, '\x1b') + ".rol",
      std::string(251, '\xff') + ".rol",
      "a.rol",
      "A.ROL",
      "PLAIN.ROL",
  };
}

TEST(HostileNames, EachSongShowsOnceInTheLayoutAndNoByteOfItsNameReachesTheTerminal) {
  ScratchDirectory directory;
  const std::vector<std::string> songs = hostileNames();
  for (const std::string& name : songs) directory.write(name);
  directory.write("NOTES.TXT", "not a song");
  StartOptions options;
  options.directory = directory.path();
  PtySession session(options);
  const ScreenEmulator& screen = session.screen();
  std::vector<std::string> names;
  ASSERT_TRUE(
      session.waitFor([&] { return readPage(screen, names) && names.size() == songs.size(); },
                      kDefaultTimeout, "every song on the page"))
      << readPage(screen, names).message();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "each song has a name of its own";
  EXPECT_EQ(strayBytes(screen.received(), false), "") << "while the program runs";

  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(strayBytes(screen.received(), true), "") << "to the end";
  EXPECT_TRUE(session.terminalGivenBack());
}

TEST(HugeDirectory, AHundredThousandEntriesStillShowTheFirstPage) {
  ScratchDirectory directory;
  const auto create = [&](const char* format, int number) {
    char name[32];
    std::snprintf(name, sizeof name, format, number);
    const int fd = ::open((directory.path() / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(create("SONG%04d.ROL", i));
  for (int i = 1; i <= 99'000; ++i) ASSERT_TRUE(create("N%07d.TXT", i));

  StartOptions options;
  options.directory = directory.path();
  PtySession session(options);
  // Generous bounds: a sanitized build on a busy machine reads a large directory slowly.
  ASSERT_TRUE(session.waitForRowText(
      23, "SONG0111      SONG0112      SONG0113      SONG0114      SONG0115", 30s));
  EXPECT_EQ(session.screen().rowText(1).substr(0, 8), "SONG0001");
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(30s), ExitStatus::exited(0));
}

}  // namespace
}  // namespace melvane::e2e
