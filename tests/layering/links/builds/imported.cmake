# SPDX-License-Identifier: MIT
# fault: low_tool:0: links libmelvane_high.a of high: low does not reach high
# An imported target that stands for the high room's library.
add_library(high_again STATIC IMPORTED)
set_target_properties(high_again PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/libmelvane_high.a)
add_executable(low_tool src/low/tool.cpp)
target_link_libraries(low_tool PRIVATE high_again)
add_dependencies(low_tool melvane_high)
