// SPDX-License-Identifier: MIT
#include "files/file_channel.h"

#include <algorithm>

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "files/normalise_name.h"
#include "host/host_path.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

constexpr char CarriageReturn = 13;
constexpr char LineFeed = 10;
constexpr char EndOfData = 26;  // Ctrl-Z
constexpr std::size_t LinePiece = 255;

// The host path of the entry a checked name stands for, or of the new entry for it.
struct HostFile {
  Lookup outcome = Lookup::NoEntry;
  std::string path;
};

HostFile hostFileOf(const DosDrive& drive, const std::string& name,
                    const std::source_location& where) {
  const NameParts parts = partsOf(name);
  const auto directory = hostDirectoryOf(drive, parts.directory, where);
  if (!directory) raiseFailure(FailureCode::PathNotFound, where);
  if (parts.last.empty()) raiseFailure(FailureCode::PathFileAccessError, where);  // a directory
  EntryLookup found = lookUpEntry(*directory, parts.last, where);
  switch (found.outcome) {
    case Lookup::NoDirectory:
      raiseFailure(FailureCode::PathNotFound, where);
    case Lookup::Found:
      return {Lookup::Found, hostPathIn(*directory, found.hostName)};
    case Lookup::NoEntry:
      break;
  }
  return {Lookup::NoEntry, hostPathIn(*directory, withoutEmptyExtension(parts.last))};
}

}  // namespace

std::optional<std::string> existingHostFile(std::string_view name, const DosDrive& drive) {
  const auto where = std::source_location::current();
  try {
    HostFile file = hostFileOf(drive, normaliseName(name, drive, where), where);
    if (file.outcome == Lookup::Found) return std::move(file.path);
  } catch (const Failure&) {
    // Refused or unreadable: for the one who asks, there is no such file.
  }
  return std::nullopt;
}

FileChannel::FileChannel(const DosDrive& drive, HostIo io, std::function<void()> whileReading)
    : drive_(drive), io_(std::move(io)), whileReading_(std::move(whileReading)) {}

FileChannel::~FileChannel() {
  abandon();
}

std::string FileChannel::checkedName(std::string_view name,
                                     const std::source_location& where) const {
  if (name.empty()) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  std::string normalised = normaliseName(name, drive_, where);
  if (partsOf(normalised).last.find_first_of("*?") != std::string_view::npos) {
    raiseFailure(FailureCode::BadFileName, where);
  }
  if (mode_ != Mode::Closed) raiseFailure(FailureCode::FileAlreadyOpen, where);
  return normalised;
}

void FileChannel::openInput(std::string_view name, std::source_location where) {
  std::string normalised = checkedName(name, where);
  const HostFile file = hostFileOf(drive_, normalised, where);
  if (file.outcome != Lookup::Found) raiseFailure(FailureCode::FileNotFound, where);
  input_.emplace(file.path, io_, where);
  name_ = std::move(normalised);
  mode_ = Mode::Input;
  position_ = filled_ = 0;
  ended_ = false;
  lastCheck_ = Clock::now();
}

void FileChannel::openOutput(std::string_view name, std::source_location where) {
  std::string normalised = checkedName(name, where);
  output_.emplace(followLinks(hostFileOf(drive_, normalised, where).path, where), io_, where);
  name_ = std::move(normalised);
  mode_ = Mode::Output;
  filled_ = 0;
  outputColumn_ = 0;
}

InputFile& FileChannel::input(const std::source_location& where) {
  if (!input_) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  return *input_;
}

ReplacementFile& FileChannel::output(const std::source_location& where) {
  if (!output_) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  return *output_;
}

void FileChannel::readBlock(const std::source_location& where) {
  if (whileReading_ && Clock::now() - lastCheck_ >= ReadingCheck) {
    lastCheck_ = Clock::now();
    whileReading_();
  }
  const InputFile::Got got = input(where).read(buffer_.data(), buffer_.size());
  if (got.error != 0) fail({got.error, HostAction::Reading}, where);
  position_ = 0;
  filled_ = got.bytes;
  if (filled_ == 0) {
    ended_ = true;
    return;
  }
  // NUL bytes are dropped wherever they stand, so a run of them reads as one does. A hole of a
  // sparse file reads as NULs however long it is: once a block of nothing but NULs shows that
  // one may begin, it is passed over, and this block stands for it.
  if (std::all_of(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(filled_),
                  [](char c) { return c == 0; })) {
    input(where).skipHole();
  }
}

int FileChannel::peekByte(const std::source_location& where) {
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

std::string FileChannel::readLine(std::source_location where) {
  if (mode_ == Mode::Closed) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  if (mode_ == Mode::Output) raiseFailure(FailureCode::InputPastEndOfFile, where);
  if (peekByte(where) < 0) raiseFailure(FailureCode::InputPastEndOfFile, where);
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

bool FileChannel::atEnd(std::source_location where) {
  if (mode_ == Mode::Closed) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  if (mode_ == Mode::Output) raiseFailure(FailureCode::BadFileMode, where);
  return peekByte(where) < 0;
}

void FileChannel::put(char c, const std::source_location& where) {
  buffer_[filled_++] = c;
  if (c == CarriageReturn) {
    outputColumn_ = 0;
  } else if (static_cast<unsigned char>(c) >= 32) {
    ++outputColumn_;  // counts modulo 256
  }
  if (filled_ == buffer_.size()) flushBuffer(where);
}

void FileChannel::writeText(std::string_view text, Separator separator,
                            std::source_location where) {
  if (mode_ == Mode::Closed) raiseFailure(FailureCode::BadFileNameOrNumber, where);
  if (mode_ == Mode::Input) raiseFailure(FailureCode::BadFileMode, where);
  for (const char c : text) put(c, where);
  switch (separator) {
    case Separator::Adjacent:
      break;
    case Separator::NextZone:
      for (int n = ZoneWidth - outputColumn_ % ZoneWidth; n > 0; --n) put(' ', where);
      break;
    case Separator::EndLine:
      put(CarriageReturn, where);
      put(LineFeed, where);
      break;
  }
}

void FileChannel::flushBuffer(const std::source_location& where) {
  if (const int error = output(where).write(buffer_.data(), filled_); error != 0) {
    fail({error, HostAction::Writing}, where);
  }
  filled_ = 0;
}

void FileChannel::closeFile(std::source_location where) {
  switch (mode_) {
    case Mode::Closed:
      return;
    case Mode::Input:
      abandon();
      return;
    case Mode::Output:
      flushBuffer(where);
      if (const HostError error = output(where).commit()) fail(error, where);
      abandon();  // committed: nothing is left to remove
      return;
  }
}

void FileChannel::fail(HostError error, const std::source_location& where) {
  abandon();
  raiseHostError(error.error, error.action, where);
}

void FileChannel::abandon() noexcept {
  input_.reset();
  output_.reset();
  mode_ = Mode::Closed;
  filled_ = position_ = 0;
  ended_ = false;
}

}  // namespace melvane
