// SPDX-License-Identifier: MIT
#include "files/file_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/name_lookup.h"
#include "support/failure_of.h"
#include "support/temp_dir.h"
#include "text/text_ops.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;
using testing::entriesOf;
using testing::failureOf;

// Checks a channel that reads and writes text files under DOS names: line ends and Ctrl-Z on
// input, print zones on output, the failure number for each operation in each state, and the
// lookup of host files by DOS name. The fixture works inside a temporary directory, so bare names
// reach the files a test has put there. A channel is opened for input or output, used, and closed
// before it is opened again. Output takes the place of an old file only at closeFile; ending in
// another way leaves the old file as it was.
class ChannelTest : public ::testing::Test {
 protected:
  // Leaves the channel open, so that a test can look at its state after the last line. The caller
  // must close it before the next open, which would otherwise fail with 55.
  std::vector<std::string> readAll(std::string_view name) {
    channel_.openInput(name);
    std::vector<std::string> lines;
    // The guard ends the loop after 100,000 lines, so a channel that never reports its end fails
    // the test instead of hanging it.
    for (int guard = 0; guard < 100000 && !channel_.atEnd(); ++guard) {
      lines.push_back(channel_.readLine());
    }
    return lines;
  }

  // Opens, writes and closes in one go. The close is what puts the new contents in place, so a
  // test may read the file only after this returns.
  void writeFile(std::string_view name, const std::function<void(FileChannel&)>& write) {
    channel_.openOutput(name);
    write(channel_);
    channel_.closeFile();
  }

  testing::TempDir temp_;
  // Members are destroyed in reverse order: the channel goes first, then the working directory is
  // left, and only then is the temporary directory removed.
  testing::WorkingDirectory in_{temp_.path()};
  DosDrive drive_;
  FileChannel channel_{drive_};
};

// The bytes are a std::string because a row may hold NUL bytes, which would end a plain C text.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(ChannelTest, ReadsLines) {
  const std::string long1000(1000, 'x');
  const std::string blockEdge(511, 'a');  // its CR ends one block, the LF begins the next
  // A CR takes a following LF with it, but not the other way round: "a\r\r\nb" and "a\n\rb" both
  // give "a", "" and "b". NUL bytes left after the last line end still count as data and give one
  // empty line. The text after \x1A is split because a "b" directly behind it would be read as
  // part of the escape.
  const ReadCase cases[] = {
      {"empty file", "", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone LF ends a line too", "one\ntwo\n", {"one", "two"}},
      {"lone CR followed by another byte", "one\rtwo", {"one", "two"}},
      {"CR then CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF then CR", "a\n\rb", {"a", "", "b"}},
      {"blanks at both ends stay", "  padded  \r\n", {"  padded  "}},
      {"a line end alone", "\r\n", {""}},
      {"NUL bytes dropped", std::string("n\0u\0l\r\n\0", 9), {"nul", ""}},
      {"last line without line end", "one\r\nlast", {"one", "last"}},
      {"Ctrl-Z ends the data", "one\r\n\x1Atwo\r\n", {"one"}},
      {"only Ctrl-Z left", "\x1A\r\n", {}},
      {"Ctrl-Z within a line",
       "a\x1A"
       "b",
       {"a"}},
      {"long line in pieces", long1000 + "\r\ny", {long1000, "y"}},
      {"line end across blocks", blockEdge + "\r\nb", {blockEdge, "b"}},
      {"other bytes unchanged", "\t\x7f\xc3\xa9\r\n", {"\t\x7f\xc3\xa9"}},
  };
  for (const ReadCase& c : cases) {
    temp_.write("IN.TXT", c.bytes);
    EXPECT_EQ(readAll("in.txt"), c.lines) << c.what;
    EXPECT_TRUE(channel_.atEnd()) << c.what;
    // Asking for the end changes nothing, and reading past it fails with 62 rather than giving an
    // empty line.
    EXPECT_EQ(failureOf([&] { channel_.readLine(); }), 62) << c.what;
    channel_.closeFile();
  }
}

TEST_F(ChannelTest, ALineAsLongAsATextIsReadWhole) {
  const std::string longest(MaxTextLength, 'z');
  // The first line just fits. The second has one byte more and must fail, not come back cut.
  temp_.write("LONG.TXT", longest + "\r\n" + longest + "z");
  channel_.openInput("LONG.TXT");
  EXPECT_EQ(channel_.readLine(), longest);
  EXPECT_NE(failureOf([&] { channel_.readLine(); }), 0);  // one byte too many
}

TEST_F(ChannelTest, OpensNamesByTheirDosForm) {
  // The name has eleven letters and no dot, yet the long spelling typed in small letters still
  // finds it.
  temp_.write("PlaylistOne", "from the long name\r\n");
  EXPECT_EQ(readAll("playlistone"), (std::vector<std::string>{"from the long name"}));
  channel_.closeFile();
  // No entry matches this name, so a new file gets its DOS form: the first eight letters, then the
  // other two as the extension, NEWLISTO.NE.
  writeFile("newlistone", [](FileChannel& c) { c.writeText("x", Separator::EndLine); });
  EXPECT_EQ(temp_.read("PlaylistOne"), "from the long name\r\n");  // untouched
  EXPECT_EQ(temp_.read("NEWLISTO.NE"), "x\r\n");
  temp_.write("songs.lst", "old\r\n");
  // The existing entry keeps its small letters. A second file named SONGS.LST would show up in the
  // listing below.
  writeFile("SONGS.LST", [](FileChannel& c) { c.writeText("new", Separator::EndLine); });
  EXPECT_EQ(temp_.read("songs.lst"), "new\r\n");
  EXPECT_EQ(entriesOf(temp_.path()),
            (std::vector<std::string>{"NEWLISTO.NE", "PlaylistOne", "songs.lst"}));
}

// The function runs between the opening and the closing of OUT.TXT, and the bytes are the whole
// file expected afterwards.
struct WriteCase {
  const char* what;
  std::function<void(FileChannel&)> write;
  std::string bytes;
};

TEST_F(ChannelTest, WritesTextsAndZones) {
  const std::string blanks14(14, ' ');
  // Zones are 14 columns wide, and moving to the next one writes at least one blank: a text that
  // ends exactly at column 14 is followed by 14 more. The column starts over after 255, so 256
  // letters leave it at 0 and 14 blanks follow; a plain count would stand 4 columns into a zone
  // and give 10.
  const WriteCase cases[] = {
      {"the playlist line",
       [](FileChannel& c) {
         // SONG ends at column 4, so 10 blanks lead to column 14. The adjacent texts follow
         // without a gap.
         c.writeText("SONG", Separator::NextZone);
         c.writeText("*", Separator::Adjacent);
         c.writeText("SONG", Separator::Adjacent);
         c.writeText("*", Separator::EndLine);
       },
       "SONG          *SONG*\r\n"},
      {"next zone at column 0", [](FileChannel& c) { c.writeText("", Separator::NextZone); },
       blanks14},
      {"next zone at column 14",
       [](FileChannel& c) { c.writeText("ABCDEFGHIJKLMN", Separator::NextZone); },
       "ABCDEFGHIJKLMN" + blanks14},
      {"zones after zones",
       [](FileChannel& c) {
         // AB needs 12 blanks to reach column 14. C then ends at column 15 and needs 13 to reach
         // 28.
         c.writeText("AB", Separator::NextZone);
         c.writeText("C", Separator::NextZone);
       },
       "AB" + std::string(12, ' ') + "C" + std::string(13, ' ')},
      {"control bytes do not move the column",
       [](FileChannel& c) { c.writeText("\t\n", Separator::NextZone); }, "\t\n" + blanks14},
      {"a carriage return goes back to column 0",
       [](FileChannel& c) { c.writeText("abc\rd", Separator::NextZone); },
       "abc\rd" + std::string(13, ' ')},
      {"the column counts to 255 and over again",
       [](FileChannel& c) { c.writeText(std::string(256, 'x'), Separator::NextZone); },
       std::string(256, 'x') + blanks14},
      {"end line resets the column",
       [](FileChannel& c) {
         // Without the return to column 0, the empty text would start at column 3 and get 11
         // blanks instead of 14.
         c.writeText("abc", Separator::EndLine);
         c.writeText("", Separator::NextZone);
       },
       "abc\r\n" + blanks14},
      {"nothing written", [](FileChannel&) {}, ""},
  };
  for (const WriteCase& c : cases) {
    writeFile("OUT.TXT", c.write);
    EXPECT_EQ(temp_.read("OUT.TXT"), c.bytes) << c.what;
  }
}

TEST_F(ChannelTest, ReplacesALongerFileExactlyAndLeavesNothingElse) {
  // The old file is longer than the new one, so any of its bytes left at the end would show up as
  // "#".
  temp_.write("LIST.LST", std::string(10000, '#'));
  std::string expected;
  writeFile("list.lst", [&](FileChannel& c) {
    for (int i = 0; i < 300; ++i) {
      const std::string name = std::string("S").append(std::to_string(i));
      c.writeText(name, Separator::NextZone);
      c.writeText("*" + name + "*", Separator::EndLine);
      // The names run from S0 to S299 and have at most four letters, so the count of blanks cannot
      // fall below zero. A line has at most 22 bytes, 300 lines at most 6600.
      expected += name + std::string(14 - name.size(), ' ') + "*" + name + "*\r\n";
    }
  });
  // Guards the test itself: if the new text were not shorter, leftovers of the old one could go
  // unnoticed.
  ASSERT_LT(expected.size(), 10000U);
  EXPECT_EQ(temp_.read("LIST.LST"), expected);
  // A second entry here would be a helper file left behind by the replacement.
  EXPECT_EQ(entriesOf(temp_.path()), (std::vector<std::string>{"LIST.LST"}));
}

TEST_F(ChannelTest, KeepsPermissionsAndGivesNewFilesTheUsualOnes) {
  const auto old = temp_.write("KEPT.LST", "old");
  // These are the bits 0640. They must come from the old file, even though its contents are
  // replaced.
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  writeFile("KEPT.LST", [](FileChannel& c) { c.writeText("new", Separator::Adjacent); });
  EXPECT_EQ(fs::status(old).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // The mask takes 027 from the usual 0666, which leaves 0640. It holds for the whole process, so
  // it is put back right after the write.
  const mode_t previous = ::umask(027);
  writeFile("NEW.LST", [](FileChannel& c) { c.writeText("new", Separator::Adjacent); });
  ::umask(previous);
  EXPECT_EQ(fs::status(temp_.path() / "NEW.LST").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ChannelTest, ReplacesTheTargetOfASymbolicLink) {
  temp_.write("real/TARGET.LST", "old target");
  fs::create_symlink("real/TARGET.LST", temp_.path() / "LINK.LST");
  writeFile("LINK.LST",
            [](FileChannel& c) { c.writeText("through the link", Separator::Adjacent); });
  // The new contents must go to the target. Replacing the entry under the link's own name would
  // turn the link into an ordinary file.
  EXPECT_TRUE(fs::is_symlink(temp_.path() / "LINK.LST"));
  EXPECT_EQ(temp_.read("real/TARGET.LST"), "through the link");
  EXPECT_EQ(entriesOf(temp_.path() / "real"), (std::vector<std::string>{"TARGET.LST"}));

  // The target does not exist yet but its directory does, so writing through the link creates it
  // there.
  fs::create_symlink("real/NEW.LST", temp_.path() / "DANGLING.LST");
  writeFile("DANGLING.LST", [](FileChannel& c) { c.writeText("created", Separator::Adjacent); });
  EXPECT_TRUE(fs::is_symlink(temp_.path() / "DANGLING.LST"));
  EXPECT_EQ(temp_.read("real/NEW.LST"), "created");
}

TEST_F(ChannelTest, AnUnfinishedOutputFileIsRemoved) {
  temp_.write("KEEP.LST", "precious");
  // There are two ways to end without closeFile: calling abandon, and destroying a channel that is
  // still open.
  for (const bool byDestructor : {false, true}) {
    {
      // A channel of its own in an inner block, so that its destructor has run before the checks
      // below.
      FileChannel channel(drive_);
      channel.openOutput("KEEP.LST");
      channel.writeText(std::string(2000, 'x'), Separator::EndLine);
      if (!byDestructor) channel.abandon();
    }
    EXPECT_EQ(temp_.read("KEEP.LST"), "precious");
    EXPECT_EQ(entriesOf(temp_.path()), (std::vector<std::string>{"KEEP.LST"}));
  }
}

TEST_F(ChannelTest, ClosingTwiceIsHarmless) {
  temp_.write("A.TXT", "a\r\n");
  // The channel has not been opened yet; closing it is allowed in that state too.
  channel_.closeFile();
  channel_.openInput("A.TXT");
  channel_.closeFile();
  channel_.closeFile();
  // After the second close the channel is plainly closed, so asking for the end fails with 52.
  EXPECT_EQ(failureOf([&] { channel_.atEnd(); }), 52);
}

// What an operation does to a channel in each state: the failure number, or 0.
struct OrderCase {
  const char* what;
  std::function<void(FileChannel&)> operation;
  // The next three numbers are for a channel that is closed, open for input and open for output,
  // in that order.
  int closed;
  int input;
  int output;
};

TEST_F(ChannelTest, CallingOrderAndNameFailures) {
  temp_.write("IN.TXT", "line\r\n");
  temp_.write("FILE.TXT", "x");
  fs::create_directory(temp_.path() / "SUBDIR");
  ASSERT_EQ(::mkfifo((temp_.path() / "PIPE").c_str(), 0600), 0);
  const auto readOnly = temp_.write("RO.LST", "read only");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
  // Default arguments do not apply in a call through a pointer to a member function, so the source
  // location has to be passed by hand.
  const auto open = [](void (FileChannel::*how)(std::string_view, std::source_location),
                       const char* name) {
    // The pointer and the name are captured by value, because the function returned outlives this
    // call.
    return [how, name](FileChannel& c) { (c.*how)(name, std::source_location::current()); };
  };
  const auto in = &FileChannel::openInput;
  const auto out = &FileChannel::openOutput;
  // The numbers show the order of the checks. A bad name (52, 64, 68) fails the same way in all
  // three states; then an open channel gives 55; the disk is looked at last (53, 75, 76). So a
  // missing file gives 53 on a closed channel but 55 on an open one.
  const OrderCase cases[] = {
      {"readLine", [](FileChannel& c) { c.readLine(); }, 52, 0, 62},
      {"atEnd", [](FileChannel& c) { c.atEnd(); }, 52, 0, 54},
      {"writeText", [](FileChannel& c) { c.writeText("x", Separator::EndLine); }, 52, 54, 0},
      {"closeFile", [](FileChannel& c) { c.closeFile(); }, 0, 0, 0},
      {"openInput of a good name", open(in, "IN.TXT"), 0, 55, 55},
      {"openOutput of a good name", open(out, "NEW.TXT"), 0, 55, 55},
      {"empty name, input", open(in, ""), 52, 52, 52},
      {"empty name, output", open(out, ""), 52, 52, 52},
      {"refused name", open(in, "A<B"), 64, 64, 64},
      {"other drive", open(out, "D:X.LST"), 68, 68, 68},
      {"wildcard, input", open(in, "*.TXT"), 64, 64, 64},
      {"wildcard, output", open(out, "X?.LST"), 64, 64, 64},
      {"missing file", open(in, "MISSING.TXT"), 53, 55, 55},
      {"missing directory, input", open(in, "NODIR\\X.TXT"), 76, 55, 55},
      {"missing directory, output", open(out, "NODIR\\X.TXT"), 76, 55, 55},
      {"through a file, input", open(in, "FILE.TXT\\X"), 76, 55, 55},
      {"through a file, output", open(out, "FILE.TXT\\X"), 76, 55, 55},
      {"a directory, input", open(in, "SUBDIR"), 75, 55, 55},
      {"a directory, output", open(out, "SUBDIR"), 75, 55, 55},
      {"a name ending in a separator", open(out, "SUBDIR\\"), 75, 55, 55},
      {"a FIFO is no file, input", open(in, "PIPE"), 75, 55, 55},
      {"a FIFO is no file, output", open(out, "PIPE"), 75, 55, 55},
      {"a read-only file, output", open(out, "RO.LST"), 75, 55, 55},
      {"a read-only file, input", open(in, "RO.LST"), 0, 55, 55},
  };
  for (const OrderCase& c : cases) {
    // The first state does nothing, because a new channel is closed.
    const std::pair<int, std::function<void(FileChannel&)>> states[] = {
        {c.closed, [](FileChannel&) {}},
        {c.input, [](FileChannel& ch) { ch.openInput("IN.TXT"); }},
        {c.output, [](FileChannel& ch) { ch.openOutput("OUT.TXT"); }},
    };
    for (const auto& [expected, enter] : states) {
      // Each state gets a new channel, so a failure in one cannot change the next.
      FileChannel channel(drive_);
      // Done outside failureOf, so that a failure on the way into the state is not taken for the
      // result of the operation.
      enter(channel);
      EXPECT_EQ(failureOf([&] { c.operation(channel); }), expected) << c.what;
      // Drops the output a case has left open, so neither OUT.TXT nor NEW.TXT is created by it.
      channel.abandon();
    }
  }
  // The refused output must not have touched the contents.
  EXPECT_EQ(temp_.read("RO.LST"), "read only");
  // Only the channel closed while open for output has left a file: OUT.TXT.
  EXPECT_EQ(entriesOf(temp_.path()), (std::vector<std::string>{"FILE.TXT", "IN.TXT", "OUT.TXT",
                                                               "PIPE", "RO.LST", "SUBDIR"}));
}

TEST_F(ChannelTest, WritingAfterAFailedOpenStillNeedsAnOpenChannel) {
  EXPECT_EQ(failureOf([&] { channel_.openInput("MISSING.TXT"); }), 53);
  // 52 means closed. A failed open that left the channel half open for input would give 54
  // instead.
  EXPECT_EQ(failureOf([&] { channel_.writeText("x", Separator::EndLine); }), 52);
}

// The host file a DOS name stands for, by the rules the channel opens files by: the song
// preview finds a song and its bank this way.
TEST(ExistingHostFile, FindsTheEntryByItsDosName) {
  // An empty "found" means that the lookup gives nothing. This holds for a refused name too:
  // another drive, which makes an open fail with 68, is no failure here.
  const struct {
    const char* what;
    std::vector<std::string> entries;  // what the directory holds
    std::string name;                  // the DOS name asked for
    std::optional<std::string> found;  // the entry it stands for
  } cases[] = {
      {"in capitals", {"STANDARD.BNK"}, "STANDARD.BNK", "STANDARD.BNK"},
      {"in small letters", {"standard.bnk"}, "STANDARD.BNK", "standard.bnk"},
      {"in mixed letters", {"Standard.Bnk"}, "STANDARD.BNK", "Standard.Bnk"},
      {"asked for in small letters", {"STANDARD.BNK"}, "standard.bnk", "STANDARD.BNK"},
      {"by its alias", {"My Long Song.rol"}, "MYLONG~1.ROL", "My Long Song.rol"},
      {"in a directory of its own", {"songs/Waltz.rol"}, "SONGS\\WALTZ.ROL", "songs/Waltz.rol"},
      {"not there", {"OTHER.BNK"}, "STANDARD.BNK", std::nullopt},
      {"in a directory that is not there", {"STANDARD.BNK"}, "NONE\\STANDARD.BNK", std::nullopt},
      {"a name refused", {"STANDARD.BNK"}, "D:STANDARD.BNK", std::nullopt},
      {"a directory, not a file", {"songs/x"}, "SONGS\\", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each row, since entries left from another row could take the name or its
    // alias.
    testing::TempDir temp;
    for (const std::string& entry : c.entries) temp.write(entry, "x");
    const testing::WorkingDirectory in(temp.path());
    const DosDrive drive;
    const auto found = existingHostFile(c.name, drive);
    // Looking up a list of one name must agree with the single lookup, also where nothing is
    // found.
    EXPECT_EQ(existingHostFiles(std::vector<std::string>{c.name}, drive),
              (std::vector<std::optional<std::string>>{found}))
        << "many at once find what one alone finds";
    if (!c.found) {
      EXPECT_EQ(found, std::nullopt);
      continue;
    }
    // Stops before the next line would read an empty result.
    ASSERT_TRUE(found.has_value());
    // Compares the files themselves, because the path returned may be spelled differently from the
    // one built here.
    EXPECT_TRUE(fs::equivalent(*found, temp.path() / *c.found)) << *found;
  }
}

// Many names looked up with each directory read once find what each finds alone, aliases,
// directories and names in any case among them.
TEST(ExistingHostFile, ManyAtOnceFindWhatEachFindsAlone) {
  testing::TempDir temp;
  // Both directories hold a file whose alias is MYLONG~1.ROL, so a lookup that mixed up the
  // listings would find the wrong one.
  for (const char* entry :
       {"STANDARD.BNK", "My Long Song.rol", "My Long Story.rol", "waltz.rol", "Other.ROL",
        "songs/Waltz.rol", "songs/MY LONG SONG.ROL", "x.rol.rol", "TWO..ROL"}) {
    temp.write(entry, "x");
  }
  const testing::WorkingDirectory in(temp.path());
  const DosDrive drive;
  // OTHER.ROL is asked for twice and WALTZ.ROL in two spellings. Each must get its own answer at
  // its own place in the result.
  const std::vector<std::string> names = {"STANDARD.BNK",
                                          "MYLONG~1.ROL",
                                          "MYLONG~2.ROL",
                                          "MYLONG~3.ROL",
                                          "WALTZ.ROL",
                                          "waltz.rol",
                                          "OTHER.ROL",
                                          "SONGS\\WALTZ.ROL",
                                          "SONGS\\MYLONG~1.ROL",
                                          "NONE\\WALTZ.ROL",
                                          "SONGS\\",
                                          "D:WALTZ.ROL",
                                          "MISSING.ROL",
                                          "X.ROL",
                                          "XROL~1.ROL",
                                          "TWO.ROL",
                                          "STANDARD",
                                          "OTHER.ROL"};
  std::vector<std::optional<std::string>> alone;
  // The single lookups serve as the reference, in the order of the names, so the comparison goes
  // place by place.
  for (const std::string& name : names) alone.push_back(existingHostFile(name, drive));
  EXPECT_EQ(existingHostFiles(names, drive), alone);
  // Index 1 is MYLONG~1.ROL and index 8 is SONGS\MYLONG~1.ROL. Without these two checks the test
  // would also pass if both lookups found nothing at all.
  EXPECT_NE(alone[1], std::nullopt);
  EXPECT_NE(alone[8], std::nullopt);
}

}  // namespace
}  // namespace melvane
