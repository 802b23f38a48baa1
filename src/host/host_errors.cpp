// SPDX-License-Identifier: MIT
#include "host/host_errors.h"

#include <cerrno>

namespace melvane {

// Maps errno values to the program's failure numbers, with the action deciding where one errno has
// two meanings. A HostError keeps the raw number and the action, and is translated when failure()
// is called, as raiseHostError does, so callers can test the number first.
FailureCode failureOfHostError(int error, HostAction action) noexcept {
  switch (error) {
    case ENOENT:
    case ELOOP:
      return action == HostAction::Opening ? FailureCode::FileNotFound : FailureCode::PathNotFound;
    case ENOTDIR:
      return FailureCode::PathNotFound;
    case EISDIR:
    case EACCES:
    case EPERM:
      return FailureCode::PathFileAccessError;
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      return FailureCode::PermissionDenied;
    case EMFILE:
    case ENFILE:
      return FailureCode::TooManyFiles;
    case ENOSPC:
      // No room for data is a full disk; no room for another entry is a full directory.
      return action == HostAction::Writing ? FailureCode::DiskFull : FailureCode::TooManyFiles;
    case EDQUOT:
    case EFBIG:
      return FailureCode::DiskFull;
    case ENAMETOOLONG:
      return FailureCode::BadFileName;
    case ENOMEM:
      return FailureCode::OutOfMemory;
    case ENXIO:
    case ENODEV:
      return FailureCode::DeviceUnavailable;
    case ENOMEDIUM:
      return FailureCode::DiskNotReady;
    case EMEDIUMTYPE:
      return FailureCode::DiskMediaError;
    default:
      return FailureCode::DeviceIoError;
  }
}

// Call it straight after the failing call, before anything else can change errno.
HostError HostError::last(HostAction action) noexcept {
  // A call that failed without saying why still failed.
  return {errno != 0 ? errno : EIO, action};
}

bool HostError::nothingThere() const noexcept {
  return number_ == ENOENT || number_ == ENOTDIR || number_ == ELOOP;
}

// EPERM does not count here, though it maps to the same failure as EACCES.
bool HostError::noAccess() const noexcept {
  return number_ == EACCES;
}

// A HostError holding no error would reach the default case and raise DeviceIoError, so test it
// first.
void raiseHostError(const HostError& error, const std::source_location& where) {
  raiseFailure(error.failure(), where);
}

}  // namespace melvane
