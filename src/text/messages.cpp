// SPDX-License-Identifier: MIT
#include "text/messages.h"

#include "text/failure.h"

namespace melvane {

namespace {

// The message of each failure code. The switch names every code and has no default, so that
// the compiler (-Wswitch) reports a code added without its message.
constexpr std::string_view messageOf(FailureCode code) noexcept {
  switch (code) {
    case FailureCode::IllegalFunctionCall:
      return "Illegal function call";
    case FailureCode::Overflow:
      return "Overflow";
    case FailureCode::OutOfMemory:
      return "Out of memory";
    case FailureCode::DivisionByZero:
      return "Division by zero";
    case FailureCode::OutOfStringSpace:
      return "Out of string space";
    case FailureCode::DeviceTimeout:
      return "Device timeout";
    case FailureCode::DeviceFault:
      return "Device fault";
    case FailureCode::OutOfPaper:
      return "Out of paper";
    case FailureCode::BadFileNameOrNumber:
      return "Bad file name or number";
    case FailureCode::FileNotFound:
      return "File not found";
    case FailureCode::BadFileMode:
      return "Bad file mode";
    case FailureCode::FileAlreadyOpen:
      return "File already open";
    case FailureCode::DeviceIoError:
      return "Device I/O error";
    case FailureCode::DiskFull:
      return "Disk full";
    case FailureCode::InputPastEndOfFile:
      return "Input past end of file";
    case FailureCode::BadFileName:
      return "Bad file name";
    case FailureCode::TooManyFiles:
      return "Too many files";
    case FailureCode::DeviceUnavailable:
      return "Device unavailable";
    case FailureCode::PermissionDenied:
      return "Permission denied";
    case FailureCode::DiskNotReady:
      return "Disk not ready";
    case FailureCode::DiskMediaError:
      return "Disk-media error";
    case FailureCode::PathFileAccessError:
      return "Path/File access error";
    case FailureCode::PathNotFound:
      return "Path not found";
    case FailureCode::UnprintableError:
      break;
  }
  return "Unprintable error";
}

}  // namespace

std::string_view failureMessage(int number) noexcept {
  // Any int names a value of the enumeration (its underlying type is int); numbers without a
  // code of their own fall through the switch.
  return messageOf(static_cast<FailureCode>(number));
}

}  // namespace melvane
