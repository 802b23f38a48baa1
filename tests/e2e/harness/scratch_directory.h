// SPDX-License-Identifier: MIT
// A temporary directory for one test, removed with its contents afterwards: the unit tests'
// TempDir, under the name the end-to-end tests know it by; and the names in a directory.
#pragma once

#include "support/temp_dir.h"

namespace melvane::e2e {

using ScratchDirectory = testing::TempDir;
using testing::entriesOf;

}  // namespace melvane::e2e
