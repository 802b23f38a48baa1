# SPDX-License-Identifier: MIT
# fault: none
