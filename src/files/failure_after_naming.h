// SPDX-License-Identifier: MIT
// The one failure of writing a file that the writer of the playlist tells apart.
#pragma once

#include "text/failure.h"

namespace melvane {

// A failure of the close once the new file has taken its name (the close of the file, the sync
// of its directory): the old file is gone by then, so the failure cannot leave it as it was and
// the write is not to be tried again.
class FailureAfterNaming : public Failure {
 public:
  using Failure::Failure;
};

}  // namespace melvane
