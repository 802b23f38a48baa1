// SPDX-License-Identifier: MIT
// Long reads on the channel: a sparse file reads as the same file with its holes written out
// as NUL bytes, and a read that goes on gives the program its chance to see to signals.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "files/file_channel.h"
#include "host/host_io.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

constexpr off_t Hole = 1 << 16;  // large enough to be a hole on any file system that has them

// A piece of a file: bytes, or a hole of the given length.
struct Piece {
  std::string bytes;
  off_t hole = 0;
};

void writeFile(const std::string& path, const std::vector<Piece>& pieces, bool sparse) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  off_t at = 0;
  for (const Piece& piece : pieces) {
    if (piece.hole > 0 && sparse) {
      at += piece.hole;
      ASSERT_EQ(::ftruncate(fd, at), 0);
      ASSERT_EQ(::lseek(fd, at, SEEK_SET), at);
      continue;
    }
    const std::string bytes =
        piece.hole > 0 ? std::string(static_cast<std::size_t>(piece.hole), '\0') : piece.bytes;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    at += static_cast<off_t>(bytes.size());
  }
  ::close(fd);
}

// Whether the file system keeps holes out of files: a file that is one hole has its end at 0.
bool keepsHoles(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool holes = fd >= 0 && ::ftruncate(fd, Hole) == 0 && ::lseek(fd, 0, SEEK_HOLE) == 0;
  ::close(fd);
  return holes;
}

std::vector<std::string> linesOf(const std::string& name) {
  const DosDrive drive;
  FileChannel channel(drive);
  channel.openInput(name);
  std::vector<std::string> lines;
  while (channel.atEnd() == 0) lines.push_back(channel.readLine());
  return lines;
}

struct HoleCase {
  const char* name;
  std::vector<Piece> pieces;
};

TEST(ChannelHoles, ASparseFileReadsAsItsBytesWrittenOut) {
  const HoleCase cases[] = {
      {"a hole alone", {{"", Hole}}},
      {"a hole after a line", {{"A\r\n"}, {"", Hole}}},
      {"a hole before a line", {{"", Hole}, {"B\r\n"}}},
      {"a hole inside a line", {{"AB"}, {"", Hole}, {"CD\r\n"}}},
      {"a hole between a carriage return and a line feed", {{"A\r"}, {"", Hole}, {"\nB"}}},
      {"a hole between two line feeds", {{"A\n"}, {"", Hole}, {"\nB"}}},
      {"holes and lines by turns",
       {{"A\r\n"}, {"", Hole}, {"B\r\n"}, {"", Hole}, {"C"}, {"", 2 * Hole}, {"\r\nD"}}},
      {"a Ctrl-Z after a hole",
       {{"A\r\n"},
        {"", Hole},
        {"\x1a"
         "B\r\n"}}},
      {"a hole, then NUL bytes written out", {{"", Hole}, {std::string(4096, '\0')}, {"E"}}},
  };
  const testing::TempDir temp;
  const testing::WorkingDirectory in(temp.path());
  if (!keepsHoles((temp.path() / "PROBE").string())) GTEST_SKIP() << "no holes on this disk";
  for (const HoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile((temp.path() / "SPARSE.DAT").string(), c.pieces, true);
    writeFile((temp.path() / "DENSE.DAT").string(), c.pieces, false);
    EXPECT_EQ(linesOf("SPARSE.DAT"), linesOf("DENSE.DAT"));
  }
}

struct Stop {};

TEST(ChannelHoles, AReadThatGoesOnCallsBackAndMayBeCutShort) {
  const testing::TempDir temp;
  const testing::WorkingDirectory in(temp.path());
  temp.write("SLOW.DAT", std::string(std::size_t{64} * 1024, '\0') + "LAST\r\n");
  const DosDrive drive;
  HostIo io = HostIo::system();
  const auto system = io.read;
  io.read = [system](int fd, void* data, std::size_t size) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow disk
    return system(fd, data, size);
  };
  int calls = 0;
  FileChannel channel(drive, io, [&calls] {
    if (++calls == 3) throw Stop{};
  });
  channel.openInput("SLOW.DAT");
  EXPECT_THROW(
      {
        while (channel.atEnd() == 0) channel.readLine();
      },
      Stop);
  EXPECT_EQ(calls, 3);
  channel.abandon();
  channel.openInput("SLOW.DAT");  // abandoned: the channel can be opened again
}

}  // namespace
}  // namespace melvane
