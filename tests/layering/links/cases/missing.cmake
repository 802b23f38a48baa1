# SPDX-License-Identifier: MIT
# fault: melvane_high does not link melvane_low, which src/rooms.txt names
set_property(TARGET melvane_high PROPERTY LINK_LIBRARIES "")
set_property(TARGET melvane_high PROPERTY INTERFACE_LINK_LIBRARIES "")
