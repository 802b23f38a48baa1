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

}  // namespace melvane
