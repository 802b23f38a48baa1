# SPDX-License-Identifier: MIT
# fault: libmelvane_low.a:0: holds the object of CMakeFiles/melvane_low.dir/Unity/unity_0_cxx.cxx, which is no source of the tree
# The room's sources compiled as one, from a source the build makes.
set_target_properties(melvane_low PROPERTIES UNITY_BUILD ON)
