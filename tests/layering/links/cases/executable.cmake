# SPDX-License-Identifier: MIT
# fault: program links melvane_low: src/rooms.txt does not let main use low
target_link_libraries(program PRIVATE melvane_low)
