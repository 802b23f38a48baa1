# SPDX-License-Identifier: MIT
# fault: low/environment.cpp:0: leaves getenv to be linked
# A second library of the room, which the high room's library links.
add_library(low_more STATIC src/low/environment.cpp)
target_link_libraries(melvane_high PUBLIC low_more)
