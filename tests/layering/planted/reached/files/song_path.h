// SPDX-License-Identifier: MIT
// Planted: a header of the file services that shows a host type to those who include it.
#pragma once

#include "files/dos_drive.h"
#include "host/host_path.h"
