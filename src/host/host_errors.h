// SPDX-License-Identifier: MIT
// How the host says that a call failed: a HostError, alone or in place of the call's value,
// never an error number left for the caller to read. The file services ask it the questions
// they need answered and raise the failure number it stands for.
#pragma once

#include <exception>
#include <optional>
#include <source_location>
#include <utility>

#include "text/failure.h"

namespace melvane {

enum class HostAction {
  Searching,  // reading directories on the way to a name
  Opening,    // opening an existing file
  Creating,   // creating a new file or entry
  Reading,
  Writing,
};

// The failure number an error number of the host stands for, by what was being done.
FailureCode failureOfHostError(int error, HostAction action) noexcept;

class HostError {
 public:
  HostError() noexcept = default;  // no error
  HostError(int number, HostAction action) noexcept : number_(number), action_(action) {}
  // The error the last failing system call left behind.
  static HostError last(HostAction action) noexcept;

  explicit operator bool() const noexcept { return number_ != 0; }
  // Nothing stands at the path: no such entry, a component that is no directory, or symbolic
  // links that never end (a link to itself names nothing either).
  bool nothingThere() const noexcept;
  // The entry is there but may not be read or searched.
  bool noAccess() const noexcept;

  FailureCode failure() const noexcept { return failureOfHostError(number_, action_); }
  // The host's own number, for tests and for messages that name it.
  int number() const noexcept { return number_; }
  HostAction action() const noexcept { return action_; }

 private:
  int number_ = 0;
  HostAction action_ = HostAction::Writing;
};

// Ends the operation with the failure the error stands for.
[[noreturn]] void raiseHostError(const HostError& error, const std::source_location& where);

// The value of a host call, or the error that kept the host from giving one.
template <class T>
class HostResult {
 public:
  HostResult(T value) : value_(std::move(value)) {}        // NOLINT(google-explicit-constructor)
  HostResult(HostError error) noexcept : error_(error) {}  // NOLINT(google-explicit-constructor)

  explicit operator bool() const noexcept { return value_.has_value(); }
  T& operator*() & { return held(); }
  const T& operator*() const& { return held(); }
  T* operator->() { return &held(); }
  const T* operator->() const { return &held(); }
  const HostError& error() const noexcept { return error_; }
  // The value, or nothing: for a caller to whom the error only means "not known".
  const std::optional<T>& known() const& noexcept { return value_; }
  std::optional<T> known() && { return std::move(value_); }

  // The value; the failure the error stands for when there is none.
  T orRaise(const std::source_location& where) && {
    if (!value_) raiseHostError(error_, where);
    return std::move(*value_);
  }

 private:
  // Asking an error for its value is a fault of the program, not a failure.
  T& held() {
    if (!value_) std::terminate();
    return *value_;
  }
  const T& held() const {
    if (!value_) std::terminate();
    return *value_;
  }

  std::optional<T> value_;
  HostError error_;
};

}  // namespace melvane
