# SPDX-License-Identifier: MIT
# fault: low_tool:0: links libmelvane_high.a of high: low does not reach high
# A library name that a generator expression puts together.
add_executable(low_tool src/low/tool.cpp)
target_link_libraries(low_tool PRIVATE "$<1:melvane_$<LOWER_CASE:HIGH>>")
