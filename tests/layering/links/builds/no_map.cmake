# SPDX-License-Identifier: MIT
# fault: program:0: is linked with no map of what the linker resolved
# A program of the tree linked without its map.
set_target_properties(program PROPERTIES LINK_OPTIONS "")
