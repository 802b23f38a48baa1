// SPDX-License-Identifier: MIT
// The scan as the terminal shows it: the running count before the first page.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"

namespace melvane::e2e {
namespace {

// Whether the terminal showed the text on the row at some moment of the byte stream.
bool everShowed(std::string_view bytes, int row, std::string_view text) {
  ScreenEmulator replay(25, 80);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    replay.feed(bytes.substr(i, 1));
    if (replay.rowText(row) == text) return true;
  }
  return false;
}

TEST(CatalogueScan, TheRunningCountEndsWithTheNumberOfSongs) {
  ScratchDirectory directory;
  directory.writeSongFiles(12);
  directory.write("NOTES.TXT", "not a song");
  StartOptions options;
  options.directory = directory.path();
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(3, "SONG0011      SONG0012"));
  EXPECT_TRUE(everShowed(session.screen().received(), 1, "LOGGING FILE NUMBER: 12"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

TEST(CatalogueScan, TheCountOverwritesTheStartOfTheLoadersPrompt) {
  ScratchDirectory directory;
  directory.writeSongFiles(12);
  directory.write("LIST.DAT", "SONG0002      *SONG0002*\r\n");
  StartOptions options;
  options.directory = directory.path();
  options.arguments = {"/r", "."};
  PtySession session(options);
  ASSERT_TRUE(session.waitForText("(i.e.:MUSILAN.DAT):"));
  session.send("list.dat");
  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitForRowText(3, "SONG0011      SONG0012"));
  EXPECT_TRUE(everShowed(session.screen().received(), 1,
                         "LOGGING FILE NUMBER: 12 ad (i.e.:MUSILAN.DAT): list.dat"));
  const Cell loaded = session.screen().cell(1, 15);  // SONG0002 starts tagged
  EXPECT_EQ(loaded.foreground, 15);
  EXPECT_EQ(loaded.background, 5);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace melvane::e2e
