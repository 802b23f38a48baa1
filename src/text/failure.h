// SPDX-License-Identifier: MIT
// A failure of an operation: its number and the call site that made the failing call.
// Raised where the operation fails and caught once, by the fatal report at the top.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>

namespace melvane {

// The failure numbers; text/messages.cpp gives each its message.
enum class FailureCode : int {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  OutOfStringSpace = 14,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  PathFileAccessError = 75,
  PathNotFound = 76,
  UnprintableError = 255,
};

// Where a failing call stands in the program, as segment:offset. Derived from the call site's
// file and line so that each call site keeps its value from build to build.
struct FailureLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(FailureLocation, FailureLocation) = default;
};

FailureLocation locationOf(const std::source_location& where) noexcept;

class Failure : public std::exception {
 public:
  Failure(int number, std::source_location where) noexcept : number_(number), where_(where) {}
  Failure(FailureCode code, std::source_location where) noexcept
      : Failure(static_cast<int>(code), where) {}

  int number() const noexcept { return number_; }
  FailureCode code() const noexcept { return static_cast<FailureCode>(number_); }
  const std::source_location& where() const noexcept { return where_; }
  FailureLocation location() const noexcept { return locationOf(where_); }
  const char* what() const noexcept override;

 private:
  int number_;
  std::source_location where_;
};

[[noreturn]] void raiseFailure(FailureCode code, const std::source_location& where);

}  // namespace melvane
