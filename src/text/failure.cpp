// SPDX-License-Identifier: MIT
#include "text/failure.h"

#include <string_view>

#include "text/messages.h"

namespace melvane {

namespace {

// FNV-1a over the file's base name: stable across build directories and machines.
std::uint16_t segmentOf(std::string_view file) noexcept {
  const auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261U;
  for (const char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFU));
}

}  // namespace

FailureLocation locationOf(const std::source_location& where) noexcept {
  // Line in the high bits, column in the low ones: two calls on one line still differ.
  const auto offset = static_cast<std::uint16_t>((where.line() << 4) | (where.column() & 0xFU));
  return {segmentOf(where.file_name()), offset};
}

const char* Failure::what() const noexcept {
  return failureMessage(number_).data();
}

void raiseFailure(FailureCode code, const std::source_location& where) {
  throw Failure(code, where);
}

}  // namespace melvane
