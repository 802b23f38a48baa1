// SPDX-License-Identifier: MIT
#include "files/file_channel.h"

#include <memory>

#include "files/file_reader.h"
#include "files/file_writer.h"
#include "files/name_lookup.h"
#include "files/normalise_name.h"
#include "host/host_io.h"
#include "text/failure.h"

namespace melvane {

FileChannel::FileChannel(const DosDrive& drive, std::function<void()> whileReading)
    : FileChannel(drive, HostIo::system(), std::move(whileReading)) {}

// The HostIo is copied, so the caller's may go away; the drive is held by reference and must
// outlive the channel.
FileChannel::FileChannel(const DosDrive& drive, const HostIo& io,
                         std::function<void()> whileReading)
    : drive_(drive), io_(std::make_unique<HostIo>(io)), whileReading_(std::move(whileReading)) {}

FileChannel::~FileChannel() {
  abandon();
}

// The open check comes last, so a bad name is reported as such even while a file is open.
// Wildcards are looked for in the last part only.
std::string FileChannel::checkedName(std::string_view name,
                                     const std::source_location& where) const {
  if (name.empty()) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  std::string normalised = normaliseName(name, drive_, where);
  if (partsOf(normalised).last.find_first_of("*?") != std::string_view::npos) {
    raiseFailure(FailureCode::BadFileName, where);
  }
  if (!isClosed()) raiseFailure(FailureCode::FileAlreadyOpen, where);
  return normalised;
}

// Only a Failure closes the channel; anything else thrown passes through with the file still open.
// The bare throw keeps the derived type, such as FailureAfterNaming.
template <class Step>
auto FileChannel::closingOnFailure(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const Failure&) {
    abandon();
    throw;
  }
}

void FileChannel::openInput(std::string_view name, std::source_location where) {
  const HostFile file = hostFileOf(drive_, checkedName(name, where), where);
  if (file.outcome != Lookup::Found) raiseFailure(FailureCode::FileNotFound, where);
  // Assigned only once the reader is built, so a failed open leaves the channel closed.
  reader_ = std::make_unique<FileReader>(file.path, *io_, whileReading_, where);
}

// Unlike openInput, this ignores the lookup's outcome and uses just its path, so Found is not
// required.
void FileChannel::openOutput(std::string_view name, std::source_location where) {
  writer_ = std::make_unique<FileWriter>(hostFileOf(drive_, checkedName(name, where), where).path,
                                         *io_, where);
}

std::string FileChannel::readLine(std::source_location where) {
  // Tested before atEnd, which would raise BadFileMode for an output file instead.
  if (writer_) raiseFailure(FailureCode::InputPastEndOfFile, where);
  if (!reader_) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  // Raised outside closingOnFailure, so reading past the end leaves the file open.
  if (atEnd(where)) raiseFailure(FailureCode::InputPastEndOfFile, where);
  return closingOnFailure([&] { return reader_->readLine(where); });
}

bool FileChannel::atEnd(std::source_location where) {
  if (writer_) raiseFailure(FailureCode::BadFileMode, where);
  if (!reader_) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  return closingOnFailure([&] { return reader_->atEnd(where); });
}

void FileChannel::writeText(std::string_view text, Separator separator,
                            std::source_location where) {
  if (reader_) raiseFailure(FailureCode::BadFileMode, where);
  if (!writer_) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  // After a failed write the writer is gone, and a further write raises BadFileNameOrNumber.
  closingOnFailure([&] { writer_->writeText(text, separator, where); });
}

// On a closed channel this does nothing.
void FileChannel::closeFile(std::source_location where) {
  if (writer_) closingOnFailure([&] { writer_->close(where); });
  abandon();  // an input file, or an output file put in place: nothing is left to remove
}

// Resetting an empty pointer is harmless, so repeated calls are too.
void FileChannel::abandon() noexcept {
  reader_.reset();
  writer_.reset();
}

}  // namespace melvane
