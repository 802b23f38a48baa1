// SPDX-License-Identifier: MIT
#include "files/file_reader.h"

#include <algorithm>

#include "host/host_errors.h"
#include "host/input_file.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfData = 26;  // Ctrl-Z
constexpr std::size_t LinePiece = 255;

}  // namespace

class FileReader::HostFile {
 public:
  explicit HostFile(InputFile opened) noexcept : file(std::move(opened)) {}
  InputFile file;
};

FileReader::FileReader(const std::string& hostPath, HostIo& io,
                       const std::function<void()>& whileReading, const std::source_location& where)
    : file_(std::make_unique<HostFile>(InputFile::open(hostPath, io).orRaise(where))),
      whileReading_(whileReading),
      lastCheck_(std::chrono::steady_clock::now()) {}

FileReader::~FileReader() = default;

void FileReader::readBlock(const std::source_location& where) {
  const auto now = std::chrono::steady_clock::now();
  if (whileReading_ && now - lastCheck_ >= ReadingCheck) {
    lastCheck_ = now;
    whileReading_();
  }
  filled_ = file_->file.read(buffer_.data(), buffer_.size()).orRaise(where);
  position_ = 0;
  if (filled_ == 0) {
    ended_ = true;
    return;
  }
  // NUL bytes are dropped wherever they stand, so a run of them reads as one does. A hole of a
  // sparse file reads as NULs however long it is: once a block of nothing but NULs shows that
  // one may begin, it is passed over, and this block stands for it.
  if (std::all_of(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(filled_),
                  [](char c) { return c == 0; })) {
    file_->file.skipHole();
  }
}

int FileReader::peekByte(const std::source_location& where) {
  if (ended_) return -1;
  if (position_ == filled_) {
    readBlock(where);
    if (ended_) return -1;
  }
  const char c = buffer_[position_];
  if (c == EndOfData) {  // it and all after it stay unread
    ended_ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

bool FileReader::atEnd(const std::source_location& where) {
  return peekByte(where) < 0;
}

std::string FileReader::readLine(const std::source_location& where) {
  std::string line;
  std::string piece;
  for (int c = peekByte(where); c >= 0; c = peekByte(where)) {
    ++position_;
    if (c == CarriageReturn) {
      if (peekByte(where) == LineFeed) ++position_;
      break;
    }
    if (c == LineFeed) break;  // a line feed alone ends a line too, as Linux writes them
    if (c == 0) continue;
    piece.push_back(static_cast<char>(c));
    if (piece.size() == LinePiece) {
      line = joinText(line, piece, where);
      piece.clear();
    }
  }
  return joinText(line, piece, where);
}

}  // namespace melvane
