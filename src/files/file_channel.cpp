// SPDX-License-Identifier: MIT
#include "files/file_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "files/normalise_name.h"
#include "host/host_path.h"
#include "host/replacement_file.h"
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

HostFile hostFileOf(const std::string& name, const std::source_location& where) {
  const NameParts parts = partsOf(name);
  const auto directory = hostDirectoryOf(parts.directory, where);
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
    HostFile file = hostFileOf(normaliseName(name, drive, where), where);
    if (file.outcome == Lookup::Found) return std::move(file.path);
  } catch (const Failure&) {
    // Refused or unreadable: for the one who asks, there is no such file.
  }
  return std::nullopt;
}

FileChannel::FileChannel(const DosDrive& drive, HostIo io) : drive_(drive), io_(std::move(io)) {}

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
  const HostFile file = hostFileOf(normalised, where);
  if (file.outcome != Lookup::Found) raiseFailure(FailureCode::FileNotFound, where);
  // Not blocking, so that a FIFO of that name cannot hang the program before it is refused.
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) raiseHostError(errno, HostAction::Opening, where);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    raiseFailure(FailureCode::PathFileAccessError, where);
  }
  ::fcntl(fd, F_SETFL, 0);
  fd_ = fd;
  name_ = std::move(normalised);
  mode_ = Mode::Input;
  position_ = filled_ = 0;
  ended_ = false;
}

void FileChannel::openOutput(std::string_view name, std::source_location where) {
  std::string normalised = checkedName(name, where);
  std::string target = followLinks(hostFileOf(normalised, where).path, where);
  ReplacementFile file = createReplacement(target, where);
  fd_ = file.fd;
  temporary_ = std::move(file.temporary);
  target_ = std::move(target);
  name_ = std::move(normalised);
  mode_ = Mode::Output;
  filled_ = 0;
  outputColumn_ = 0;
}

int FileChannel::peekByte(const std::source_location& where) {
  if (ended_) return -1;
  if (position_ == filled_) {
    ssize_t n = 0;
    do {
      n = io_.read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) fail(errno, HostAction::Reading, where);
    position_ = 0;
    filled_ = static_cast<std::size_t>(n);
    if (n == 0) {
      ended_ = true;
      return -1;
    }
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
  std::size_t written = 0;
  while (written < filled_) {
    const ssize_t n = io_.write(fd_, buffer_.data() + written, filled_ - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno, HostAction::Writing, where);
    if (n == 0) fail(ENOSPC, HostAction::Writing, where);
    written += static_cast<std::size_t>(n);
  }
  filled_ = 0;
}

void FileChannel::commitOutput(const std::source_location& where) {
  flushBuffer(where);
  if (io_.fsync(fd_) != 0) fail(errno, HostAction::Writing, where);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno, HostAction::Writing, where);
  if (io_.rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail(errno, HostAction::Creating, where);
  }
  temporary_.clear();
  mode_ = Mode::Closed;
  // The new name is only lasting once the directory holding it is on the disk too.
  const int directory = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  const int synced = io_.fsync(directory);
  const int error = errno;
  ::close(directory);
  if (synced != 0 && error != EINVAL) raiseHostError(error, HostAction::Writing, where);
}

void FileChannel::closeFile(std::source_location where) {
  switch (mode_) {
    case Mode::Closed:
      return;
    case Mode::Input:
      abandon();
      return;
    case Mode::Output:
      commitOutput(where);
      return;
  }
}

void FileChannel::fail(int error, HostAction action, const std::source_location& where) {
  abandon();
  raiseHostError(error, action, where);
}

void FileChannel::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  mode_ = Mode::Closed;
  filled_ = position_ = 0;
  ended_ = false;
}

}  // namespace melvane
