// SPDX-License-Identifier: MIT
#include "text/messages.h"

#include <array>
#include <utility>

namespace melvane {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 24> Messages{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {11, "Division by zero"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
}};

}  // namespace

std::string_view failureMessage(int number) noexcept {
  for (const auto& [code, text] : Messages) {
    if (code == number) return text;
  }
  return Messages.back().second;
}

}  // namespace melvane
