// SPDX-License-Identifier: MIT
// How an error number of the host becomes a failure number.
#pragma once

#include <source_location>

#include "text/failure.h"

namespace melvane {

enum class HostAction {
  Searching,  // reading directories on the way to a name
  Opening,    // opening an existing file
  Creating,   // creating a new file or entry
  Reading,
  Writing,
};

FailureCode failureOfHostError(int error, HostAction action) noexcept;

[[noreturn]] void raiseHostError(int error, HostAction action, const std::source_location& where);

// Whether the error says that nothing stands at a path: no such entry, a component that is no
// directory, or symbolic links that never end (a link to itself names nothing either).
bool meansNothingThere(int error) noexcept;

// A host error and what was being done when it came; no error when `error` is 0.
struct HostError {
  int error = 0;
  HostAction action = HostAction::Writing;
  explicit operator bool() const noexcept { return error != 0; }
};

}  // namespace melvane
