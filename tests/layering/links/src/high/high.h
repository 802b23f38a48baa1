// SPDX-License-Identifier: MIT
#pragma once

namespace melvane {

int high();

}  // namespace melvane
