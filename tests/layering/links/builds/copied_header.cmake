# SPDX-License-Identifier: MIT
# fault: high/high.cpp:0: reaches copies/low/low.h, which is no file of the tree
# A header copied into the build folder and put first on the include path.
file(COPY ${CMAKE_SOURCE_DIR}/src/low/low.h DESTINATION ${CMAKE_BINARY_DIR}/copies/low)
target_include_directories(melvane_high BEFORE PRIVATE ${CMAKE_BINARY_DIR}/copies)
