// SPDX-License-Identifier: MIT
// The keys of real terminal emulators, from the tables of what each sent when a person pressed
// the key (every key, then the keypad's with NumLock on and off, in keypad transmit mode and
// without it): each must decode to the PC key it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace melvane {
namespace {

// In the table: bytes that st sends only while keypad transmit mode is off, screen-editing
// forms that are no keys (ESC [ P for Del).
const std::string NotReceived = "-";

struct Row {
  int line = 0;
  std::string emulator;
  std::string key;
  std::string bytes;
  std::optional<Key> expected;  // none: a form the program never receives
};

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::vector<Row> readTable(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    Row row;
    row.line = number;
    std::string hex;
    std::string code;
    int scan = -1;
    std::getline(fields, row.emulator, '\t');
    std::getline(fields, row.key, '\t');
    std::getline(fields, hex, '\t');
    std::getline(fields, code, '\t');
    row.bytes = fromHex(hex);
    if (code != NotReceived) {
      fields >> scan;
      const int value = std::stoi(code);
      EXPECT_TRUE(fields && value >= 0 && value < 256 && scan >= 0 && scan < 256)
          << "line " << number << " of the table";
      row.expected = Key{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(scan)};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Key> decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const char byte : bytes) {
    const auto result = decoder.feed(static_cast<std::uint8_t>(byte));
    if (result.outcome == KeyDecoder::Outcome::Key) keys.push_back(result.key);
  }
  if (const auto key = decoder.expire()) keys.push_back(*key);
  return keys;
}

std::string shown(const std::vector<Key>& keys) {
  std::ostringstream out;
  for (const Key key : keys) out << "{" << int(key.code) << "," << int(key.scan) << "}";
  return out.str();
}

TEST(TerminalKeys, EveryRecordedKeyOfEveryEmulatorIsThePcKeyItNames) {
  struct Table {
    std::filesystem::path path;
    std::size_t emulators;  // the columns of the recording
  };
  const std::filesystem::path keys = MELVANE_TERMINAL_KEYS;
  const Table tables[] = {{keys, 10}, {keys.parent_path() / "terminal_keypad.tsv", 9}};
  for (const Table& table : tables) {
    SCOPED_TRACE(table.path.filename().string());
    std::map<std::string, int> perEmulator;
    for (const Row& row : readTable(table.path)) {
      ++perEmulator[row.emulator];
      if (!row.expected) continue;
      EXPECT_EQ(shown(decode(row.bytes)), shown({*row.expected}))
          << row.emulator << " " << row.key << " (line " << row.line << ")";
    }
    // The table was read whole: every column of keys, none of them nearly empty.
    EXPECT_EQ(perEmulator.size(), table.emulators);
    for (const auto& [emulator, count] : perEmulator) EXPECT_GE(count, 100) << emulator;
  }
}

}  // namespace
}  // namespace melvane
