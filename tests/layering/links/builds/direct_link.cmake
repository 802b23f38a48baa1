# SPDX-License-Identifier: MIT
# fault: low_tool:0: links libmelvane_high.a of high: low does not reach high
# A program of the low room that links a library of no room whose users are given the high
# room's library directly (INTERFACE_LINK_LIBRARIES_DIRECT), which no link line of CMake's text
# names.
add_library(low_glue INTERFACE)
set_property(TARGET low_glue PROPERTY INTERFACE_LINK_LIBRARIES_DIRECT melvane_high)
add_executable(low_tool src/low/tool.cpp)
target_link_libraries(low_tool PRIVATE low_glue)
