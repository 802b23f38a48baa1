# SPDX-License-Identifier: MIT
# fault: low_tool:0: links libmelvane_high.a of high: low does not reach high
# A program of the low room that links the high room's library by its file.
add_executable(low_tool src/low/tool.cpp)
target_link_libraries(low_tool PRIVATE ${CMAKE_BINARY_DIR}/libmelvane_high.a)
add_dependencies(low_tool melvane_high)
