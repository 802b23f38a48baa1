// SPDX-License-Identifier: MIT
#include "harness/fault_run.h"
#include "harness/texts.h"

#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace melvane::e2e {

namespace fs = std::filesystem;

// Helpers that set up a run, drive it with keys and check what it left behind. startIn() and
// withFaults() build the options for a start, writePlaylist() and pressKeysUntilItEnds() act on a
// running session, and playlistLine() and filesIn() give expected and actual contents as exact
// bytes for comparison. In the matching below, a pattern that does not compile counts as no match.
bool matchesWhole(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  if (::regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool matched = ::regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
  ::regfree(&compiled);
  return matched;
}

std::string playlistLine(const std::string& name) {
  // SONG0001 has 8 characters, so it gets 14 - 8 = 6 spaces, then *SONG0001* and CR LF. A name
  // must not exceed 14 characters, as the unsigned difference would wrap.
  return name + std::string(14 - name.size(), ' ') + "*" + name + "*\r\n";
}

std::string playlistOfFirstSongs(int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "SONG%04d", i);
    lines += playlistLine(name);
  }
  return lines;
}

std::map<std::string, std::string> filesIn(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string& bytes = files[entry.path().filename().string()];
    // Links are tested first because is_regular_file follows them to their target.
    if (entry.is_symlink()) {
      bytes = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      bytes = "(not a file)";
    }
  }
  return files;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

StartOptions startIn(const fs::path& directory, std::vector<std::string> arguments) {
  StartOptions options;
  options.directory = directory;
  options.arguments = std::move(arguments);
  return options;
}

StartOptions withFaults(StartOptions options,
                        const std::vector<std::pair<std::string, std::string>>& settings) {
  options.environment.insert(options.environment.end(), settings.begin(), settings.end());
  options.environment.emplace_back("LD_PRELOAD", MELVANE_FAULT_SHIM);
  // The program's sanitizer runtime would insist on coming first among the libraries.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  // The last entry for a name wins when the child's environment is built, so this replaces an
  // ASAN_OPTIONS from options or settings, while the test's own inherited value stays in front.
  options.environment.emplace_back(
      "ASAN_OPTIONS",
      std::string(inherited != nullptr ? inherited : "") + ":verify_asan_link_order=0");
  return options;
}

::testing::AssertionResult showsReport(const ScreenEmulator& screen, std::string_view message) {
  // The message is inserted as regular expression text, so special characters in it act as such.
  // The anchors tie the match to the whole row, for example one that ends in 01AF:0042.
  const std::string pattern = std::string("^").append(message).append(
      " in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}$");
  for (int row = 1; row <= screen.rows(); ++row) {
    if (matchesWhole(screen.rowText(row), pattern)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no report \"" << message << "\"; the screen shows:\n"
                                       << screen.text();
}

ExitStatus pressKeysUntilItEnds(PtySession& session) {
  // Since a key may be dropped, up to 20 are sent, with a wait of up to 250 ms after each.
  for (int press = 0; press < 20 && session.status() == ExitStatus::running(); ++press) {
    session.send("x");
    session.waitForExit(250ms);
  }
  return session.waitForExit();
}

::testing::AssertionResult writePlaylist(PtySession& session, int tags, std::string_view name) {
  if (auto shown = session.waitForRowText(1, "SONG0001"); !shown) return shown;
  session.send(std::string(static_cast<std::size_t>(tags), ' ') + "\r");
  // A name sent before the prompt shows could be taken as keys for the song list.
  if (auto asked = session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1));
      !asked) {
    return asked;
  }
  session.send(std::string(name) + "\r");
  // Success means that the name was sent, not that the file is written yet.
  return ::testing::AssertionSuccess();
}

bool showsTagged(const ScreenEmulator& screen, int row, int col) {
  const Cell cell = screen.cell(row, col);
  return cell.background == kMagenta && cell.foreground == kBrightWhite;
}

bool hasOpen(pid_t pid, std::string_view pathEnd) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    // A descriptor closed during the scan gives an empty path instead of an exception, and the
    // search goes on.
    if (fs::read_symlink(entry.path(), unreadable).string().ends_with(pathEnd)) return true;
  }
  return false;
}

}  // namespace melvane::e2e
