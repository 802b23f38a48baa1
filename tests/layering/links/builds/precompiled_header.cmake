# SPDX-License-Identifier: MIT
# fault: low/low.cpp:0: reaches CMakeFiles/melvane_low.dir/cmake_pch.hxx, which is no file of the tree
# A precompiled header, which brings in what no source of the tree names.
target_precompile_headers(melvane_low PRIVATE <string>)
