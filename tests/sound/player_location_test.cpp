// SPDX-License-Identifier: MIT
// Where the program finds its player: beside itself as built, in ../libexec/melvane as
// installed, and nowhere when neither is a program it may run.
#include "sound/player_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;

struct LocationCase {
  const char* what;
  const char* beside;   // what is at bin/melvane-player: "program", "file", "dir" or nullptr
  const char* libexec;  // the same at libexec/melvane/melvane-player
  const char* found;    // where the player is found, from the top; "" for nowhere
};

void place(const testing::TempDir& top, const std::string& relative, const char* kind) {
  if (kind == nullptr) return;
  const std::string what = kind;
  if (what == "dir") {
    fs::create_directories(top.path() / relative);
    return;
  }
  const fs::path file = top.write(relative, "#!/bin/sh\n");
  ::chmod(file.c_str(), what == "program" ? 0755 : 0644);
}

TEST(PlayerLocation, BesideTheProgramFirstThenItsLibexecDirectory) {
  const LocationCase cases[] = {
      {"beside the program, as built", "program", nullptr, "bin/melvane-player"},
      {"installed", nullptr, "program", "libexec/melvane/melvane-player"},
      {"both: the one beside wins", "program", "program", "bin/melvane-player"},
      {"beside but not executable", "file", "program", "libexec/melvane/melvane-player"},
      {"a directory of that name", "dir", "program", "libexec/melvane/melvane-player"},
      {"nowhere", nullptr, nullptr, ""},
      {"none executable", "file", "file", ""},
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir top;
    const fs::path program = top.write("bin/melvane", "");
    place(top, "bin/melvane-player", c.beside);
    place(top, "libexec/melvane/melvane-player", c.libexec);
    const std::string expected = *c.found ? (top.path() / c.found).string() : std::string();
    EXPECT_EQ(playerOf(program.string()), expected);
  }
}

}  // namespace
}  // namespace melvane
