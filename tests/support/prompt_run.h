// SPDX-License-Identifier: MIT
// The playlist loader and writer at their prompt, as their tests run them: in a directory made
// the working directory, on a console whose keyboard holds the answers typed, each ended by
// Enter, with the file channel they read and write through.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "console/console.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"
#include "host/host_io.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace melvane::testing {

struct PromptRun {
  PromptRun(const std::filesystem::path& directory, std::initializer_list<std::string_view> answers,
            HostIo io = HostIo::system());

  WorkingDirectory cwd;  // first: the rest is made in the directory
  ScriptedTerminal terminal;
  Console console{terminal};
  const DosDrive drive;
  FileChannel channel;
};

}  // namespace melvane::testing
