// SPDX-License-Identifier: MIT
// What the end-to-end tests share besides the program's texts (harness/texts.h): the files of a
// directory, the fault library preloaded, and the few steps of a run that writes a playlist.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness/pty_session.h"

namespace melvane::e2e {

// Whether the whole text matches the POSIX extended regular expression.
bool matchesWhole(const std::string& text, const std::string& pattern);

// The line the writer makes for a song.
std::string playlistLine(const std::string& name);
// The lines for SONG0001 to SONG<count>, in order.
std::string playlistOfFirstSongs(int count);

// Every entry of the directory with its bytes ("(not a file)" for others, "-> target" for a
// symbolic link).
std::map<std::string, std::string> filesIn(const std::filesystem::path& directory);

// The file's bytes; empty when there is no such file.
std::string readFile(const std::filesystem::path& path);

StartOptions startIn(const std::filesystem::path& directory,
                     std::vector<std::string> arguments = {});

// The program with the fault library preloaded and set up by these variables (see
// shim/fault_shim.cpp), added to those the options have.
StartOptions withFaults(StartOptions options,
                        const std::vector<std::pair<std::string, std::string>>& settings);

// Whether some row shows the report line of the failure with this message.
::testing::AssertionResult showsReport(const ScreenEmulator& screen, std::string_view message);

// The report's key wait drops the keys typed during its short pause: keys until it ends.
ExitStatus pressKeysUntilItEnds(PtySession& session);

// Tags the first songs of the first page, asks for the playlist and answers with a name.
::testing::AssertionResult writePlaylist(PtySession& session, int tags, std::string_view name);

// Whether the cell shows a tagged song: bright white on magenta.
bool showsTagged(const ScreenEmulator& screen, int row, int col);

// Whether the process has a descriptor open on a path that ends with the text.
bool hasOpen(pid_t pid, std::string_view pathEnd);

}  // namespace melvane::e2e
