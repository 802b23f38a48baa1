// SPDX-License-Identifier: MIT
// What the fault tests share: starting the program as a job or with the fault library, reading
// the report, writing a playlist, small disks of their own, and the directory's files.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <regex.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "support/song_names.h"

namespace melvane::e2e {

namespace fs = std::filesystem;

inline constexpr std::string_view kWriterPrompt = "Enter the filename (i.e.:MUSILAN.DAT): ";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

inline bool matchesWhole(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  if (::regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool matched = ::regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
  ::regfree(&compiled);
  return matched;
}

// Whether some row shows the report line of the failure with this message.
inline ::testing::AssertionResult showsReport(const ScreenEmulator& screen,
                                              std::string_view message) {
  const std::string pattern = std::string("^").append(message).append(
      " in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}$");
  for (int row = 1; row <= screen.rows(); ++row) {
    if (matchesWhole(screen.rowText(row), pattern)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no report \"" << message << "\"; the screen shows:\n"
                                       << screen.text();
}

inline std::string playlistLine(const std::string& name) {
  return name + std::string(14 - name.size(), ' ') + "*" + name + "*\r\n";
}

// Every entry of the directory with its bytes.
inline std::map<std::string, std::string> filesIn(const fs::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        entry.is_regular_file()
            ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
            : "(not a file)";
  }
  return files;
}

inline StartOptions startIn(const fs::path& directory) {
  StartOptions options;
  options.directory = directory;
  return options;
}

// The program run as a shell runs a job (see shim/job_parent.cpp), so that it can be stopped.
inline StartOptions asJob(StartOptions options, bool nohup = false) {
  std::vector<std::string> arguments;
  if (nohup) arguments.emplace_back("--nohup");
  arguments.push_back(options.program.string());
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  options.arguments = std::move(arguments);
  options.program = MELVANE_JOB_PARENT;
  return options;
}

// The program with the fault library preloaded and set up by these variables.
inline StartOptions withFaults(StartOptions options,
                               std::vector<std::pair<std::string, std::string>> settings) {
  options.environment = std::move(settings);
  options.environment.emplace_back("LD_PRELOAD", MELVANE_FAULT_SHIM);
  // The program's sanitizer runtime would insist on coming first among the libraries.
  const char* inherited = std::getenv("ASAN_OPTIONS");
  options.environment.emplace_back(
      "ASAN_OPTIONS",
      std::string(inherited != nullptr ? inherited : "") + ":verify_asan_link_order=0");
  return options;
}

// The report's key wait drops the keys typed during its short pause.
inline ExitStatus pressKeysUntilItEnds(PtySession& session) {
  for (int press = 0; press < 20 && session.status() == ExitStatus::running(); ++press) {
    session.send("x");
    session.waitForExit(250ms);
  }
  return session.waitForExit();
}

// Tags the first songs of the first page, asks for the playlist and answers with a name.
inline ::testing::AssertionResult writePlaylist(PtySession& session, int tags,
                                                std::string_view name) {
  if (auto shown = session.waitForRowText(1, "SONG0001"); !shown) return shown;
  session.send(std::string(static_cast<std::size_t>(tags), ' ') + std::string(keys::kEnter));
  if (auto asked = session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1));
      !asked) {
    return asked;
  }
  session.send(std::string(name) + std::string(keys::kEnter));
  return ::testing::AssertionSuccess();
}

}  // namespace melvane::e2e
