# SPDX-License-Identifier: MIT
# fault: libmelvane_low.a:0: holds the object of made/more_low.cpp, which is no source of the tree
# A source the build writes, put in the room's library.
file(WRITE ${CMAKE_BINARY_DIR}/made/more_low.cpp "int moreLow() { return 2; }\n")
target_sources(melvane_low PRIVATE ${CMAKE_BINARY_DIR}/made/more_low.cpp)
