// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/main_sequence.h"
#include "files/command_tail.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using testing::TempDir;
using testing::WorkingDirectory;

// Why no song was found: said only of a directory that is missing or no directory, with the
// path as the user typed it.
TEST(NoSongsReason, NamesAMissingDirectoryOrOneThatIsNone) {
  TempDir dir;
  dir.write("README.md", "words");
  // Writing the file creates songs/empty as a directory that exists but holds no song, a case for
  // which no reason is given.
  dir.write("songs/empty/KEEP.TXT");
  // A link to nothing counts as a missing directory, while the link to songs is followed and
  // counts as a directory.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "gone");
  std::filesystem::create_symlink(dir.path() / "songs", dir.path() / "linked");
  const WorkingDirectory cwd(dir.path());
  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"songs/old"}, "melvane: no directory songs/old\n"},
      {{"-r", "nosuch/"}, "melvane: no directory nosuch/\n"},
      {{"README.md"}, "melvane: README.md is not a directory\n"},
      {{"README.md/x"}, "melvane: no directory README.md/x\n"},
      {{"gone"}, "melvane: no directory gone\n"},
      {{(dir.path() / "Songs" / "Old").string()},
       "melvane: no directory " + (dir.path() / "Songs" / "Old").string() + "\n"},
      {{"songs/empty"}, ""},
      {{"linked"}, ""},
      {{}, ""},
      {{"-r"}, ""},
  };
  const DosDrive drive;
  for (const auto& c : cases) {
    const std::string tail = commandTail(c.arguments);
    SCOPED_TRACE(tail);
    // An empty tail stays empty, since a backslash added to it would name the root and not the
    // current directory.
    const std::string path = tail.empty() ? tail : tail + "\\";
    // The DOS path says where to look, while the typed path supplies the wording, which is why
    // "songs/old" comes back in lower case with its own slashes.
    EXPECT_EQ(noSongsReason({path, path + "*.rol"}, typedPath(c.arguments), drive), c.reason);
  }
}

}  // namespace
}  // namespace melvane
