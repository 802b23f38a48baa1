# SPDX-License-Identifier: MIT
# fault: melvane_low links melvane_high: src/rooms.txt does not let low use high
target_link_libraries(melvane_low INTERFACE $<LINK_ONLY:melvane_high>)
