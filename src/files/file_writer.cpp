// SPDX-License-Identifier: MIT
#include "files/file_writer.h"

#include "files/failure_after_naming.h"
#include "host/host_errors.h"
#include "host/replacement_file.h"

namespace melvane {

namespace {

// Text passes byte by byte into a buffer, which goes to the replacement file each time it fills
// and once more at close, before the commit. The output column is counted along the way and
// carries over from one writeText to the next, so that NextZone knows how many blanks to add.
constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;

}  // namespace

class FileWriter::HostFile {
 public:
  explicit HostFile(ReplacementFile created) noexcept : file(std::move(created)) {}
  ReplacementFile file;
};

FileWriter::FileWriter(const std::string& hostPath, HostIo& io, const std::source_location& where)
    : file_(std::make_unique<HostFile>(
          ReplacementFile::create(followLinks(hostPath).orRaise(where), io).orRaise(where))) {}

FileWriter::~FileWriter() = default;

void FileWriter::put(char c, const std::source_location& where) {
  buffer_[waiting_++] = c;
  // A line feed or other byte below 32 leaves the column alone; the cast lets bytes from 128 up
  // count even where char is signed.
  if (c == CarriageReturn) {
    outputColumn_ = 0;
  } else if (static_cast<unsigned char>(c) >= 32) {
    ++outputColumn_;  // counts modulo 256
  }
  if (waiting_ == buffer_.size()) flushBuffer(where);
}

void FileWriter::writeText(std::string_view text, Separator separator,
                           const std::source_location& where) {
  for (const char c : text) put(c, where);
  switch (separator) {
    case Separator::Adjacent:
      break;
    case Separator::NextZone:
      // The count is fixed before put moves the column: at ZoneWidth + 3 it is ZoneWidth - 3, and
      // at an exact multiple a whole zone of blanks.
      for (int n = ZoneWidth - outputColumn_ % ZoneWidth; n > 0; --n) put(' ', where);
      break;
    case Separator::EndLine:
      put(CarriageReturn, where);
      put(LineFeed, where);
      break;
  }
}

void FileWriter::flushBuffer(const std::source_location& where) {
  if (const HostError error = file_->file.write(buffer_.data(), waiting_)) {
    raiseHostError(error, where);
  }
  waiting_ = 0;
}

void FileWriter::close(const std::source_location& where) {
  flushBuffer(where);
  const HostError error = file_->file.commit();
  if (!error) return;
  if (file_->file.inPlace()) throw FailureAfterNaming(error.failure(), where);
  raiseHostError(error, where);
}

}  // namespace melvane
