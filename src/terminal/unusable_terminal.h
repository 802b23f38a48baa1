// SPDX-License-Identifier: MIT
// Failure 68 raised because there is no terminal the program can use, with the reason, which
// the program gives on standard error beside the report.
#pragma once

#include <source_location>
#include <string_view>

#include "text/failure.h"

namespace melvane {

enum class Unusable {
  NoControllingTerminal,
  TermUnset,  // TERM is not in the environment
  TermEmpty,
  TermDumb,
};

// The reason in a few words, without the program's name: "no controlling terminal".
std::string_view describe(Unusable reason) noexcept;

class UnusableTerminal : public Failure {
 public:
  UnusableTerminal(Unusable reason, const std::source_location& where) noexcept
      : Failure(FailureCode::DeviceUnavailable, where), reason_(reason) {}

  Unusable reason() const noexcept { return reason_; }

 private:
  Unusable reason_;
};

}  // namespace melvane
