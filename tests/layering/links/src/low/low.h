// SPDX-License-Identifier: MIT
#pragma once

namespace melvane {

int low();

}  // namespace melvane
