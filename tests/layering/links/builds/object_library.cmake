# SPDX-License-Identifier: MIT
# fault: low/environment.cpp:0: leaves getenv to be linked
# A standard room's source in an object library that the high room's library links.
add_library(low_parts OBJECT src/low/environment.cpp)
target_link_libraries(melvane_high PUBLIC low_parts)
